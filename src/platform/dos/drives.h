// Drive letters mounted on host directories, the current drive, each drive's current
// directory and the mapping of DOS paths onto host paths, confined to the drive's root.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_backend.h"
#include "platform/dos/names.h"

namespace dos {

// DOS error codes as function 59h would name them.
constexpr int ERROR_NONE = 0;
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_INVALID_HANDLE = 6;
constexpr int ERROR_INVALID_DRIVE = 15;
constexpr int ERROR_NO_MORE_FILES = 18;

// The longest current directory DOS keeps (without drive and leading backslash, NUL excluded).
constexpr size_t MAX_DIRECTORY_LENGTH = 63;

struct Drive {
    std::shared_ptr<DriveBackend> files;  // every host file operation of the drive
    bool readOnly = false;
    // The current directory: host names from the root down, and the DOS names shown for them.
    std::vector<std::string> hostComponents;
    std::vector<std::string> dosComponents;
};

// Where a DOS path leads.
struct Resolved {
    int drive = 0;              // 0 = A
    Components hostComponents;  // of the entry itself (or of its parent when missing)
    std::vector<std::string> dosComponents;
    bool exists = false;
    bool isRoot = false;
    DirEntry entry;           // when exists and not the root
    std::string missingName;  // the last component as typed, when it does not exist

    bool isDirectory() const { return exists && (isRoot || entry.directory); }
    // The directory that holds the entry (or would hold it, when missing).
    Components parentComponents() const {
        if (!exists || hostComponents.empty()) return hostComponents;
        return Components(hostComponents.begin(), hostComponents.end() - 1);
    }
    // "A:\WORD\SCREEN.VID" (for messages and the prompt).
    std::string dosPath() const;
};

// A DOS path split before its last component: "A:\WP\*.WPD" -> "A:\WP\", "*.WPD".
struct SplitPath {
    std::string directory;
    std::string name;
};
SplitPath splitLastComponent(std::string_view path);

class DriveTable {
public:
    // Empty string on success, otherwise the problem.
    std::string mount(char letter, const std::filesystem::path& hostRoot, bool readOnly);
    // A drive on any backend (a disk image's, say).
    std::string mount(char letter, std::shared_ptr<DriveBackend> files, bool readOnly);
    bool mounted(int drive) const;
    Drive* drive(int index);               // 0 = A; nullptr when not mounted
    DriveBackend* files(int drive) const;  // nullptr when not mounted

    int current() const { return current_; }
    void select(int drive);  // unmounted: no change

    // Resolves path. Returns ERROR_NONE when it exists, ERROR_FILE_NOT_FOUND when all but its
    // last component exist (out then names the parent), or ERROR_PATH_NOT_FOUND / ERROR_INVALID_DRIVE.
    int resolve(std::string_view path, Resolved& out) const;

    // A listing of a host directory of a mounted drive (aliases assigned).
    std::vector<DirEntry> list(int drive, const Components& hostDir) const;
    // The same entries shared and perhaps without their details (Listing::detail); nullptr or
    // empty when there is no such directory.
    std::shared_ptr<const Listing> listing(int drive, const Components& hostDir) const;
    // What a search of a resolved directory sees: "." and ".." below the root, then the entries.
    std::vector<DirEntry> listForSearch(int drive, const Components& hostDir, bool isRoot) const;

    // True when new files may be written into this directory of that drive.
    bool writableDirectory(int drive, const Components& hostDir) const;

    // The end of a DOS command on every drive (a disk image's changes become final); "" or
    // the first problem.
    std::string endCommand();
    // A command has failed: what the drives gather of it (and of the commands since the last
    // endCommand) is dropped there.
    void abandonCommand();
    // The files the commands write from now to endCommand land together (DriveBackend::holdCommits).
    void holdCommits();

    // Whoever watches that work gets done (the headless hang watch) is told of every file
    // operation of the drives, those mounted later included, and of what noteProgress reports.
    void setProgress(std::function<void()> progress);
    // A step of work done on the drives' files (a block of bytes read or written, say).
    void noteProgress() const {
        if (progress_) progress_();
    }

private:
    std::array<std::optional<Drive>, 26> drives_;
    int current_ = 0;
    std::function<void()> progress_;
};

// Parses an optional "X:" prefix: the drive index (or -1 when none) and the rest.
int parseDrivePrefix(std::string_view path, std::string_view& rest);

}  // namespace dos
