// The settings file, torv2util.conf: the disk, the drives, the window's scale, fullscreen and
// screenshot folder, one "key = value" a line under a [torv2util] section:
//
//   # lines starting with # or ; are comments
//   [torv2util]
//   disk = ~/torv2disk            a directory or a disk image (drive A:)
//   drive.C = /home/me/dosc       any drive B-Z; "none" leaves it unmounted
//   drive.D = ~/dos.img:2:ro      a FAT disk image (partition N, read-only), as --drive
//   scale = 2                     1-8 or fit (the default: the largest that fits)
//   fullscreen = no               yes or no
//   screenshots = ~/Pictures      where the window's screenshots go
//
// A path may start with ~/ (the home folder); a relative path is taken from the file's folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/host/cli.h"

namespace host {

// $XDG_CONFIG_HOME/torv2util/torv2util.conf (an XDG_CONFIG_HOME that is not an absolute path is
// ignored), else ~/.config/torv2util/torv2util.conf; empty when there is no home either.
std::filesystem::path defaultSettingsFile();

// The Pictures folder the desktop defines: $XDG_PICTURES_DIR, else XDG_PICTURES_DIR of
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), as xdg-user-dir reads it. Empty when
// neither names a folder that exists, or it names the home folder itself (switched off).
std::filesystem::path desktopPicturesFolder();

// Where the window's screenshots go when nothing names a folder: a torv2util folder in the
// desktop's Pictures folder, else the data folder ($XDG_DATA_HOME/torv2util, else
// ~/.local/share/torv2util); only absolute settings of these count. Empty when there is no home
// folder either.
std::filesystem::path defaultScreenshotFolder();

// Whether folder can take screenshots: "" when it is a writable folder, or when it can be made
// below the nearest folder that exists; else what is wrong ("is not a directory").
std::string checkFolderToMake(const std::filesystem::path& folder);

// Reads the text of the settings file `file` into options. On a bad line (one longer than
// MAX_LINE_BYTES, a control byte in a key or value) returns false with "FILE:LINE: problem",
// control bytes shown escaped.
bool readSettings(std::string_view text, const std::filesystem::path& file, Options& options, std::string& error);

// What --print-config shows for the settings left at their defaults, and where the file is read.
struct SettingsDefaults {
    std::string sampleDisk;    // drive A: without a disk setting
    std::string driveC;        // drive C: without a drive.C setting; empty: none
    std::string settingsFile;  // the line that says which file settings are read from
};

// The settings in force, in the file's own format: read back, they give the same settings.
// Settings left at their defaults are written as comments that show the default. False (with
// a message) for a path that the format cannot hold (one with a control character).
bool formatSettings(const Options& options, const SettingsDefaults& defaults, std::string& text, std::string& error);

// Shared with the command line: a scale value ("1"-"8" or "fit") and a drive letter (B-Z).
bool parseScale(std::string_view value, Options& options);
bool parseDriveLetter(char c, char& letter);

}  // namespace host
