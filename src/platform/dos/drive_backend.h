// The host file system under the drives: every host file operation of a drive goes through a
// DriveBackend, which resolves DOS paths (as host name components below the drive's root) inside the
// drive only. The folder backend holds an open descriptor of the root and walks from it with the
// kernel refusing symbolic links and ".." on the way, so a folder swapped for a link between a
// check and its use can never lead the operation out of the drive. Links that lead to a place
// inside the drive are followed here, by reading them and walking their target from the root again.
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.h"

namespace dos {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// An owned directory stream.
struct DirCloser {
    void operator()(DIR* d) const;
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

// Host names from a drive's root down: {"WP", "SUB", "X.TXT"}; empty for the root itself.
using Components = std::vector<std::string>;

struct FileInfo {
    bool directory = false;
    bool regular = false;
    mode_t mode = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
    struct timespec accessTime {};
    struct timespec modifyTime {};
    uint64_t device = 0;
    uint64_t inode = 0;
    bool sameFileAs(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

// A file being written without a name: it gets its name only when complete (commit), and a
// file that never gets one leaves nothing behind.
class NewFile {
public:
    virtual ~NewFile() = default;
    virtual int fd() const = 0;
    // Flushes the data to the disk and gives the file this name in its folder, replacing an
    // entry of that name atomically; 0 or an errno value.
    virtual int commit(const std::string& name, mode_t mode, const struct timespec* times = nullptr) = 0;
};

// A written file waiting, with others of the same directory, for DriveBackend::commitAll.
struct PendingFile {
    std::unique_ptr<NewFile> file;
    std::string name;
    mode_t mode = 0644;
    bool hasTimes = false;
    struct timespec times[2]{};  // access and modification, when hasTimes
    int result = 0;              // what commit answered; ECANCELED when left uncommitted
};

// A directory's entries as DOS sees them, in the order of their DOS names, read once and shared
// while the folder stays unchanged. A backend may leave the size, date and read-only flag out
// of the entries (they cost a look at every file) and read them one at a time in detail().
class Listing {
public:
    virtual ~Listing() = default;
    std::vector<DirEntry> entries;
    // Fills in what the listing left out of this copy of entries[index]; false when the entry
    // has gone meanwhile.
    virtual bool detail(size_t index, DirEntry& entry) const {
        (void)index, (void)entry;
        return true;
    }
};

// The files of one drive.
class DriveBackend {
public:
    virtual ~DriveBackend() = default;

    // Called as work gets done (an entry listed, a file opened, made or removed, a directory
    // walked to), for whoever watches that the program gets on.
    void setProgress(std::function<void()> progress) { progress_ = std::move(progress); }

    // What the drive's directory holds as DOS sees it: plain files and directories with DOS names
    // assigned; links leading inside the drive show as what they lead to, others are left out.
    // Empty when dir is not a directory of the drive.
    virtual std::vector<DirEntry> list(const Components& dir) = 0;
    // The same entries, shared, the details perhaps left for Listing::detail; nullptr when dir is
    // not a directory of the drive. Backends without a cheaper way serve it from list().
    virtual std::shared_ptr<const Listing> listing(const Components& dir) {
        auto l = std::make_shared<Listing>();
        l->entries = list(dir);
        return l;
    }
    // The entry, links inside the drive followed; nothing when it cannot be reached.
    virtual std::optional<FileInfo> stat(const Components& path) = 0;
    // True when the directory holds an entry of this name of any kind (links included).
    virtual bool hasEntry(const Components& dir, const std::string& name) = 0;
    // A plain file opened for reading; an invalid Fd (errno set) otherwise.
    virtual Fd openRead(const Components& path) = 0;
    // 0 or an errno value.
    virtual int makeDirectory(const Components& dir, const std::string& name) = 0;
    virtual int removeDirectory(const Components& dir, const std::string& name) = 0;  // an empty one
    virtual int removeFile(const Components& dir, const std::string& name) = 0;
    // Gives an entry of the directory a new name there, never replacing another entry; 0 or an
    // errno value (EEXIST when the new name is taken). No name of a DOS device is ever made.
    virtual int renameEntry(const Components& /*dir*/, const std::string& /*from*/, const std::string& /*to*/) {
        return EROFS;
    }
    // True when new entries may be made in the directory.
    virtual bool writableDirectory(const Components& dir) = 0;
    virtual std::optional<uint64_t> freeSpace(const Components& dir) = 0;
    // A new file for the directory (nullptr with errno set when it cannot be made).
    virtual std::unique_ptr<NewFile> createFile(const Components& dir) = 0;
    // Commits files that createFile made for one directory, in their order, each with the same
    // guarantees as its own commit (its data on the disk before its name appears; an old file of
    // that name replaced atomically). The first that fails stops the batch: the files after it
    // are left uncommitted (ECANCELED) and leave nothing behind. A backend may flush all the
    // data with one call and the directory once. This one commits them one by one.
    virtual void commitAll(std::vector<PendingFile>& files) {
        bool failed = false;
        for (auto& f : files) {
            f.result = failed ? ECANCELED : f.file->commit(f.name, f.mode, f.hasTimes ? f.times : nullptr);
            failed = failed || f.result != 0;
        }
    }
    // The host path the components name as they stand.
    virtual std::filesystem::path hostPath(const Components& path) const = 0;
    // The end of a DOS command: a drive that gathers a command's changes makes them final here
    // (all of them, or none when one failed). "" or the problem in DOS's words.
    virtual std::string endCommand() { return {}; }
    // The command has failed: a drive that gathers its changes drops them all at its end.
    virtual void abandonCommand() {}
    // From now to endCommand the files committed are one set: a drive that can hold them
    // gives them their names together at the end (a drive that gathers every command's
    // changes does so anyway).
    virtual void holdCommits() {}

protected:
    void progressed() const {
        if (progress_) progress_();
    }

private:
    std::function<void()> progress_;
};

// A drive on a host folder. Nullptr with the problem in error when the folder cannot be opened.
std::shared_ptr<DriveBackend> openFolderDrive(const std::filesystem::path& folder, bool readOnly, std::string& error);

// Hidden names of files being written ("." prefix + six characters); left over by a crash, they
// are removed when their folder is next written.
constexpr std::string_view COPY_TEMPORARY_PREFIX = ".copy-";
constexpr std::string_view EXPAND_TEMPORARY_PREFIX = ".expand-";
bool isWorkingTemporaryName(std::string_view name);

// Host files outside every drive.
namespace hostfs {
// A plain host file outside every drive opened for reading; invalid when it is not one.
Fd openReadOnly(const std::filesystem::path& file);
}  // namespace hostfs

// The bytes given as an unnamed file of their own, read from its start (a device read as a
// file); invalid when it cannot be made.
Fd memoryFile(std::string_view data);

}  // namespace dos
