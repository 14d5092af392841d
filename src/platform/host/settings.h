// The settings file, torv2util.conf: the disk, the drives, the window's scale, fullscreen and
// screenshot folder, one "key = value" a line under a [torv2util] section:
//
//   # lines starting with # or ; are comments
//   [torv2util]
//   disk = ~/torv2disk            a directory or a disk image (drive A:)
//   drive.C = /home/me/dosc       any drive B-Z; "none" leaves it unmounted
//   drive.D = ~/dos.img:2:ro      a FAT disk image (partition N, read-only), as --drive
//   scale = 2                     1-8 or fit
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

// Where the window's screenshots go when nothing names a folder: $XDG_PICTURES_DIR, else the
// data folder ($XDG_DATA_HOME/torv2util, else ~/.local/share/torv2util); only absolute
// settings of these count. Empty when there is no home folder either.
std::filesystem::path defaultScreenshotFolder();

// Reads the text of the settings file `file` into options. On a bad line returns false with
// "FILE:LINE: problem".
bool readSettings(std::string_view text, const std::filesystem::path& file, Options& options, std::string& error);

// The settings in force, in the file's own format: read back, they give the same settings.
// Settings left at their defaults are written as comments that show the default. False (with
// a message) for a path that the format cannot hold (one with a line break).
bool formatSettings(const Options& options, const std::string& sampleDisk, const std::string& defaultC,
                    std::string& text, std::string& error);

// Shared with the command line: a scale value ("1"-"8" or "fit") and a drive letter (B-Z).
bool parseScale(std::string_view value, Options& options);
bool parseDriveLetter(char c, char& letter);

}  // namespace host
