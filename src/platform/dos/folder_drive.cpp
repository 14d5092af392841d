// The folder backend of the drives: descriptor-relative walks from the drive's root, files
// written without a name until complete.
#include "platform/dos/drive_backend.h"

#include "platform/dos/devices.h"
#include "platform/dos/file_set.h"
#include "platform/dos/messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#ifndef __EMSCRIPTEN__
#include <linux/openat2.h>  // the page has no openat2: the component-by-component walk serves
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <random>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace dos {

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void DirCloser::operator()(DIR* d) const {
    if (d) ::closedir(d);
}

bool isWorkingTemporaryName(std::string_view name) {
    for (std::string_view prefix : {COPY_TEMPORARY_PREFIX, EXPAND_TEMPORARY_PREFIX}) {
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        bool plain = true;
        for (char c : name.substr(prefix.size()))
            plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        if (plain) return true;
    }
    return false;
}

namespace {

constexpr int MAX_LINKS = 40;

FileInfo infoOf(const struct stat& st) {
    FileInfo info;
    info.directory = S_ISDIR(st.st_mode);
    info.regular = S_ISREG(st.st_mode);
    info.mode = st.st_mode;
    info.size = info.regular ? static_cast<uint64_t>(st.st_size) : 0;
    info.modified = static_cast<int64_t>(st.st_mtime);
    info.accessTime = st.st_atim;
    info.modifyTime = st.st_mtim;
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    return info;
}

bool plainComponent(const std::string& c) {
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos && c.find('\0') == std::string::npos;
}

std::string joined(const Components& components, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "/" : "") + components[i];
    return s;
}

#ifdef SYS_openat2
std::atomic<bool> openat2Missing{false};
#endif

// openat2 with the kernel refusing every link and any step out of dirfd; -1 with errno ENOSYS
// where the kernel does not have it.
int openBeneath(int dirfd, const std::string& path, int flags) {
#ifdef SYS_openat2
    if (!openat2Missing.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, dirfd, path.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        openat2Missing.store(true, std::memory_order_relaxed);
    }
#else
    (void)dirfd, (void)path, (void)flags;
#endif
    errno = ENOSYS;
    return -1;
}

std::string readLink(int fd, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(fd, name, target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        if (target.size() > 65536) return {};
        target.resize(target.size() * 2);
    }
}

std::string randomSuffix() {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string s;
    for (int i = 0; i < 6; ++i) s += ALPHABET[generator() % (sizeof ALPHABET - 1)];
    return s;
}

// The names a directory stream holds, "." and ".." left out.
std::vector<std::string> namesIn(int dirfd) {
    std::vector<std::string> names;
    int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DirStream dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (struct dirent* e = ::readdir(dir.get())) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    return names;
}

// Removes the working temporaries an interrupted write left in the directory. A temporary still
// being written holds a lock on its file and stays.
void removeLeftovers(int dirfd) {
    for (const auto& name : namesIn(dirfd)) {
        if (!isWorkingTemporaryName(name)) continue;
        Fd file(::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {
        }, now{};
        if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(dirfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev)
            ::unlinkat(dirfd, name.c_str(), 0);
    }
}

void syncDirectory(int dirfd) {
    Fd dir(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// A directory's identity on the host.
struct DirKey {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator<(const DirKey& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};
DirKey keyOf(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}; }
bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A folder's listing without the details of its entries: those are read from the directory's
// descriptor when first asked for, and kept. A large listing has a helper read them ahead, from
// its end backwards, while the program's searches go forwards: each entry is read once, by
// whichever of the two comes to it first. Details older than DETAILS_KEPT are read again when
// the listing is handed out anew, so that a file another program changes in place (which leaves
// its folder's time alone) shows its size within that time. Entries reached through a link
// carry theirs from the start.
class FolderListing : public Listing {
public:
    Fd dir;                   // the directory listed (O_PATH)
    std::vector<bool> known;  // details already in entries[i]

    ~FolderListing() override { stopReading(); }

    bool detail(size_t index, DirEntry& entry) const override {
        if (index < known.size() && known[index]) return true;
        if (index >= count_) return readInto(entry);
        Detail& d = details_[index];
        uint8_t state = d.state.load(std::memory_order_acquire);
        if (state == EMPTY) {
            if (d.state.compare_exchange_strong(state, READING, std::memory_order_acq_rel)) {
                fetch(index);
                state = d.state.load(std::memory_order_acquire);
            }
        }
        while (state == READING) {
            std::this_thread::yield();
            state = d.state.load(std::memory_order_acquire);
        }
        if (state == GONE) return false;
        entry.readOnly = d.readOnly;
        entry.size = d.size;
        entry.modified = d.modified;
        return true;
    }

    // Makes room for the details (none read yet) and, for a large listing, starts the helper.
    void startDetails() const {
        stopReading();
        count_ = entries.size();
        details_ = std::make_unique<Detail[]>(count_);
        ::clock_gettime(CLOCK_MONOTONIC, &started_);
#ifndef __EMSCRIPTEN__  // the page runs on one thread
        if (count_ < READ_AHEAD_FROM) return;
        stop_ = false;
        helper_ = std::thread([this] {
            for (size_t i = count_; i-- > 0 && !stop_.load(std::memory_order_relaxed);) {
                uint8_t empty = EMPTY;
                if (details_[i].state.compare_exchange_strong(empty, READING, std::memory_order_acq_rel)) fetch(i);
            }
        });
#endif
    }

    // Details read long enough ago are read again.
    void refreshDetails() const {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t age = (now.tv_sec - started_.tv_sec) * 1000000000LL + (now.tv_nsec - started_.tv_nsec);
        if (age > DETAILS_KEPT_NS) startDetails();
    }

    static void fillDetails(DirEntry& e, const struct stat& st) {
        e.readOnly = (st.st_mode & 0222) == 0;
        e.size = e.directory ? 0 : static_cast<uint64_t>(st.st_size);
        e.modified = static_cast<int64_t>(st.st_mtime);
    }

private:
    static constexpr uint8_t EMPTY = 0, READING = 1, READ = 2, GONE = 3;
    [[maybe_unused]] static constexpr size_t READ_AHEAD_FROM = 2048;  // the page reads on one thread
    static constexpr int64_t DETAILS_KEPT_NS = 1'000'000'000;
    struct Detail {
        std::atomic<uint8_t> state{EMPTY};
        bool readOnly = false;
        uint64_t size = 0;
        int64_t modified = 0;
    };

    bool readInto(DirEntry& entry) const {
        struct stat st {};
        if (::fstatat(dir.get(), entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            return false;
        fillDetails(entry, st);
        return true;
    }

    // Reads entry i's details (its state claimed as READING by the caller).
    void fetch(size_t i) const {
        Detail& d = details_[i];
        DirEntry e;
        e.hostName = entries[i].hostName;
        e.directory = entries[i].directory;
        bool found = readInto(e);
        d.readOnly = e.readOnly;
        d.size = e.size;
        d.modified = e.modified;
        d.state.store(found ? READ : GONE, std::memory_order_release);
    }

    void stopReading() const {
        stop_ = true;
        if (helper_.joinable()) helper_.join();
    }

    // The details are a cache of what the listing's entries hold on the host: filled in while
    // the listing itself is shared read-only.
    mutable size_t count_ = 0;
    mutable std::unique_ptr<Detail[]> details_;
    mutable struct timespec started_ {};
    mutable std::atomic<bool> stop_{false};
    mutable std::thread helper_;
};

// What a drive remembers of its folders between calls: the listings read (reused while a
// folder's modification time stays the same; small ones kept, large ones only while someone
// holds them) and the folders already cleared of leftover temporaries.
class FolderMemory {
public:
    std::shared_ptr<const FolderListing> find(const struct stat& dir) {
        auto it = listings_.find(keyOf(dir));
        if (it == listings_.end() || !sameTime(it->second.modified, dir.st_mtim)) return nullptr;
        if (auto kept = it->second.listing.lock()) return kept;
        listings_.erase(it);
        return nullptr;
    }

    void keep(const struct stat& dir, const std::shared_ptr<const FolderListing>& listing) {
        if (listings_.size() >= MAX_REMEMBERED) {
            for (auto it = listings_.begin(); it != listings_.end();)
                it = it->second.listing.expired() ? listings_.erase(it) : std::next(it);
        }
        listings_[keyOf(dir)] = {listing, dir.st_mtim};
        if (listing->entries.size() <= SMALL_LISTING) {
            small_.push_back(listing);
            if (small_.size() > SMALL_KEPT) small_.pop_front();
        }
    }

    // After a change made in the directory: its listing is stale, and what is there now holds
    // no leftover the clearing before the change had not removed.
    void changed(int dirfd) {
        struct stat st {};
        if (::fstat(dirfd, &st) != 0) return;
        listings_.erase(keyOf(st));
        auto it = cleaned_.find(keyOf(st));
        if (it != cleaned_.end()) it->second = st.st_mtim;
    }

    // Removes leftover temporaries from the directory unless it has not changed since that
    // was last done.
    void clearLeftovers(int dirfd) {
        struct stat st {};
        if (::fstat(dirfd, &st) != 0) return;
        auto it = cleaned_.find(keyOf(st));
        if (it != cleaned_.end() && sameTime(it->second, st.st_mtim)) return;
        removeLeftovers(dirfd);
        if (::fstat(dirfd, &st) == 0) cleaned_[keyOf(st)] = st.st_mtim;
    }

private:
    static constexpr size_t MAX_REMEMBERED = 256;
    static constexpr size_t SMALL_LISTING = 1024;
    static constexpr size_t SMALL_KEPT = 16;
    struct Remembered {
        std::weak_ptr<const FolderListing> listing;
        struct timespec modified;
    };
    std::map<DirKey, Remembered> listings_;
    std::deque<std::shared_ptr<const FolderListing>> small_;
    std::map<DirKey, struct timespec> cleaned_;
};

// A file made without a name (O_TMPFILE), or, where the file system cannot do that, under a
// hidden temporary name that is removed again unless the file is committed.
class FolderNewFile : public NewFile {
public:
    static std::unique_ptr<FolderNewFile> make(Fd directory, Components where, std::shared_ptr<FolderMemory> memory,
                                               std::shared_ptr<FileSet> set) {
        std::unique_ptr<FolderNewFile> file(new FolderNewFile(std::move(directory), std::move(memory)));
        file->where_ = std::move(where);
        file->set_ = std::move(set);
        int fd = ::openat(file->dir_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
        if (fd < 0) {
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                file->temporary_ = std::string(COPY_TEMPORARY_PREFIX) + randomSuffix();
                fd = ::openat(file->dir_.get(), file->temporary_.c_str(),
                              O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 && errno != EEXIST) break;
            }
            if (fd < 0) {
                file->temporary_.clear();
                return nullptr;
            }
        }
        file->fd_.reset(fd);
        // Held while the file lives, so that no clean-up takes a temporary still being written.
        ::flock(fd, LOCK_EX);
        return file;
    }

    ~FolderNewFile() override {
        if (!temporary_.empty()) removeTemporary(temporary_);
    }

    int fd() const override { return fd_.get(); }

    int commit(const std::string& name, mode_t mode, const struct timespec* times) override {
        if (isDeviceName(name)) return EACCES;  // a device's name is never a file's
        if (int e = prepare(mode, times); e != 0) return e;
        if (::fsync(fd_.get()) != 0) return errno;
        if (set_ && set_->holding()) return hold(name);
        int e = publish(name);
        memory_->changed(dir_.get());
        if (e == 0) syncDirectory(dir_.get());
        return e;
    }

    // The steps of a commit, for committing several files with one flush: the file's mode and
    // times; then, its data on the disk, its name (the directory left to be flushed).
    int prepare(mode_t mode, const struct timespec* times) {
        if (::fchmod(fd_.get(), mode) != 0) return errno;
        if (times) ::futimens(fd_.get(), times);
        return 0;
    }

    int publish(const std::string& name) {
        if (isDeviceName(name)) return EACCES;
        int dir = dir_.get();
        if (!temporary_.empty()) {
            if (::renameat(dir, temporary_.c_str(), dir, name.c_str()) != 0) return errno;
            temporary_.clear();
            return 0;
        }
        int e = linkTo(name);
        if (e == EEXIST) {
            // An entry of that name is there: the file takes a hidden name first and then
            // replaces it in one rename.
            std::string hidden;
            for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
                hidden = std::string(COPY_TEMPORARY_PREFIX) + randomSuffix();
                e = linkTo(hidden);
            }
            if (e != 0) return e;
            if (::renameat(dir, hidden.c_str(), dir, name.c_str()) != 0) {
                e = errno;
                removeTemporary(hidden);
                return e;
            }
        }
        return e;
    }

    int directoryFd() const { return dir_.get(); }

    // The file, its data on the disk, waits in the drive's set for its name: the set takes it
    // over, hidden name and lock included, and this object is left empty.
    int hold(const std::string& name) {
        if (isDeviceName(name)) return EACCES;
        set_->add(HeldFile{std::move(dir_), std::move(where_), std::move(fd_), std::move(temporary_), name});
        temporary_.clear();
        return 0;
    }

    bool holding() const { return set_ && set_->holding(); }

private:
    FolderNewFile(Fd directory, std::shared_ptr<FolderMemory> memory)
        : dir_(std::move(directory)), memory_(std::move(memory)) {}

    int linkTo(const std::string& name) {
        if (::linkat(fd_.get(), "", dir_.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return EEXIST;
        std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, self.c_str(), dir_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        return errno;
    }

    // Removes the entry of that name when it is still this file.
    void removeTemporary(const std::string& name) {
        struct stat mine {
        }, there{};
        if (::fstat(fd_.get(), &mine) == 0 && ::fstatat(dir_.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_ino == there.st_ino && mine.st_dev == there.st_dev)
            ::unlinkat(dir_.get(), name.c_str(), 0);
    }

    Fd dir_;
    Components where_;  // the folder's host names from the drive's root
    std::shared_ptr<FolderMemory> memory_;
    std::shared_ptr<FileSet> set_;
    Fd fd_;
    std::string temporary_;  // the hidden name, while the file has one and is not committed
};

// Where a path leads: the directory holding the entry (O_PATH) and the entry's name there; an
// empty name for the drive's root itself.
struct Location {
    Fd dir;
    std::string name;
    Components real;  // the entry's host names from the root, links resolved
};

// The data of every file on the file system that holds fd on the disk: one flush for a batch.
int flushFileSystem(int fd) {
#ifdef __EMSCRIPTEN__
    return ::fsync(fd);  // the page's file systems live in memory
#else
    return ::syncfs(fd);
#endif
}

class FolderFs : public DriveBackend {
public:
    FolderFs(Fd root, fs::path rootPath, bool readOnly)
        : root_(std::move(root)), rootPath_(std::move(rootPath)), readOnly_(readOnly) {
        // A set of files that a run ended while they took their names is finished first.
        if (!readOnly_) FileSet::finishInterrupted(root_.get());
    }

    std::vector<DirEntry> list(const Components& dir) override {
        std::vector<DirEntry> entries;
        auto shared = listing(dir);
        if (!shared) return entries;
        entries.reserve(shared->entries.size());
        for (size_t i = 0; i < shared->entries.size(); ++i) {
            DirEntry e = shared->entries[i];
            if (shared->detail(i, e)) entries.push_back(std::move(e));
        }
        return entries;
    }

    // Read once while the folder is unchanged: names and kinds from the directory stream (a
    // look at the entry only where the stream does not tell its kind, and for links, which are
    // followed), the rest left for detail(). A folder changed within the clock's granularity
    // of the read, or holding links (whose targets may change without it), is read again next
    // time.
    std::shared_ptr<const Listing> listing(const Components& dir) override {
        Components real;
        Fd pathFd = directory(dir, &real);
        struct stat dirSt {};
        if (!pathFd || ::fstat(pathFd.get(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)) return nullptr;
        if (auto cached = memory_->find(dirSt)) {
            cached->refreshDetails();
            return cached;
        }

        struct timespec readStart {};
        ::clock_gettime(CLOCK_REALTIME, &readStart);
        int fd = ::openat(pathFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        DirStream stream(::fdopendir(fd));
        if (!stream) {
            ::close(fd);
            return nullptr;
        }
        auto result = std::make_shared<FolderListing>();
        std::vector<DirEntry>& entries = result->entries;
        std::vector<std::string> knownNames;
        bool linked = false;
        while (struct dirent* d = ::readdir(stream.get())) {
            progressed();
            std::string name = d->d_name;
            if (name.empty() || name == "." || name == "..") continue;
            DirEntry e;
            bool haveDetails = false;
            struct stat st {};
            if (d->d_type == DT_DIR || d->d_type == DT_REG) {
                e.directory = d->d_type == DT_DIR;
            } else if (d->d_type != DT_UNKNOWN && d->d_type != DT_LNK) {
                continue;
            } else {
                if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISLNK(st.st_mode)) {
                    Components target = real;
                    target.push_back(name);
                    Location where;
                    if (locate(target, true, where) != 0 || !statAt(where, st)) continue;
                    linked = true;
                }
                if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
                e.directory = S_ISDIR(st.st_mode);
                haveDetails = true;
            }
            e.hostName = std::move(name);
            e.hidden = e.hostName.front() == '.';
            if (haveDetails) {
                FolderListing::fillDetails(e, st);
                knownNames.push_back(e.hostName);
            }
            entries.push_back(std::move(e));
        }
        bool reusable = !linked;
        stream.reset();
        nameEntries(entries);
        result->known.assign(entries.size(), false);
        if (!knownNames.empty()) {
            std::sort(knownNames.begin(), knownNames.end());
            for (size_t i = 0; i < entries.size(); ++i)
                result->known[i] = std::binary_search(knownNames.begin(), knownNames.end(), entries[i].hostName);
        }
        result->dir = std::move(pathFd);
        result->startDetails();
        // A change in the same clock tick as the read could leave the modification time as it was.
        int64_t age =
            (readStart.tv_sec - dirSt.st_mtim.tv_sec) * 1000000000LL + (readStart.tv_nsec - dirSt.st_mtim.tv_nsec);
        if (reusable && age > RACY_NANOSECONDS) memory_->keep(dirSt, result);
        return result;
    }

    std::optional<FileInfo> stat(const Components& path) override {
        Location where;
        struct stat st {};
        if (locate(path, true, where) != 0 || !statAt(where, st)) return std::nullopt;
        return infoOf(st);
    }

    bool hasEntry(const Components& dir, const std::string& name) override {
        Components path = dir;
        path.push_back(name);
        Location where;
        struct stat st {};
        return locate(path, false, where) == 0 && !where.name.empty() &&
               ::fstatat(where.dir.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    Fd openRead(const Components& path) override {
        Location where;
        if (int e = locate(path, true, where); e != 0) {
            errno = e;
            return Fd();
        }
        if (where.name.empty()) {
            errno = EISDIR;
            return Fd();
        }
        Fd file(::openat(where.dir.get(), where.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file && (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
            file.reset();
            errno = EISDIR;
        }
        return file;
    }

    int makeDirectory(const Components& dir, const std::string& name) override {
        if (isDeviceName(name)) return EACCES;
        return changeIn(dir, name, [&](int fd) { return ::mkdirat(fd, name.c_str(), 0777); });
    }

    int renameEntry(const Components& dir, const std::string& from, const std::string& to) override {
        if (isDeviceName(to)) return EACCES;
        if (!plainComponent(from)) return EINVAL;
        return changeIn(dir, to, [&](int fd) {
#ifdef RENAME_NOREPLACE
            return ::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE);
#else
            // The page's file system has no renameat2; nothing else changes its folders meanwhile.
            struct stat st {};
            if (::fstatat(fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return -1;
            }
            return ::renameat(fd, from.c_str(), fd, to.c_str());
#endif
        });
    }

    int removeDirectory(const Components& dir, const std::string& name) override {
        return changeIn(dir, name, [&](int fd) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                // A link to an empty directory of the drive goes itself.
                Components path = dir;
                path.push_back(name);
                auto info = stat(path);
                if (!info || !info->directory) {
                    errno = ENOTDIR;
                    return -1;
                }
                Fd target = directory(path);
                if (!target || !namesIn(target.get()).empty()) {
                    errno = ENOTEMPTY;
                    return -1;
                }
                return ::unlinkat(fd, name.c_str(), 0);
            }
            return ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        });
    }

    int removeFile(const Components& dir, const std::string& name) override {
        return changeIn(dir, name, [&](int fd) { return ::unlinkat(fd, name.c_str(), 0); });
    }

    bool writableDirectory(const Components& dir) override {
        if (readOnly_) return false;
        Fd fd = directory(dir);
        struct stat st {};
        return fd && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) != 0;
    }

    std::optional<uint64_t> freeSpace(const Components& dir) override {
        Fd fd = directory(dir);
        struct statvfs vfs {};
        if (!fd || ::fstatvfs(fd.get(), &vfs) != 0) return std::nullopt;
        return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }

    std::unique_ptr<NewFile> createFile(const Components& dir) override {
        if (readOnly_) {
            errno = EROFS;
            return nullptr;
        }
        Components real;
        Fd fd = directory(dir, &real);
        if (!fd) return nullptr;
        memory_->clearLeftovers(fd.get());
        return FolderNewFile::make(std::move(fd), std::move(real), memory_, set_);
    }

    // The program's own command lines: their files wait in the set until the end.
    void holdCommits() override { set_->hold(); }

    void abandonCommand() override { set_->fail(); }

    std::string endCommand() override {
        int e = set_->land(root_.get(), [this](int dirfd) { memory_->changed(dirfd); });
        if (e == 0) return {};
        return e == ENOSPC || e == EDQUOT ? std::string(messages::INSUFFICIENT_SPACE) : std::string("Write error");
    }

    // The files' data flushed together (one syncfs of the file system), then their names
    // given in order, then each directory flushed once.
    void commitAll(std::vector<PendingFile>& files) override {
        std::vector<FolderNewFile*> mine;
        for (auto& f : files) {
            auto* file = dynamic_cast<FolderNewFile*>(f.file.get());
            if (!file || files.size() == 1) return DriveBackend::commitAll(files);
            mine.push_back(file);
        }
        for (auto& f : files) f.result = ECANCELED;
        size_t ready = 0;
        const bool held = !mine.empty() && mine[0]->holding();
        int e = 0;
        for (; ready < files.size() && e == 0; ++ready)
            e = mine[ready]->prepare(files[ready].mode, files[ready].hasTimes ? files[ready].times : nullptr);
        if (e != 0) files[--ready].result = e;
        if (ready > 0 && flushFileSystem(mine[0]->fd()) != 0) {
            files[0].result = errno;
            return;
        }
        for (size_t i = 0; i < ready; ++i) {
            progressed();
            if ((files[i].result = held ? mine[i]->hold(files[i].name) : mine[i]->publish(files[i].name)) != 0) break;
        }
        if (held) return;
        // Each directory flushed once, the listings remembered of it dropped.
        std::vector<DirKey> done;
        for (size_t i = 0; i < ready; ++i) {
            int dir = mine[i]->directoryFd();
            struct stat st {};
            if (::fstat(dir, &st) != 0) continue;
            DirKey key = keyOf(st);
            bool seen = false;
            for (const auto& k : done) seen = seen || (!(k < key) && !(key < k));
            if (seen) continue;
            done.push_back(key);
            memory_->changed(dir);
            syncDirectory(dir);
        }
    }

    fs::path hostPath(const Components& path) const override {
        fs::path p = rootPath_;
        for (const auto& c : path) p /= c;
        return p;
    }

private:
    Fd rootCopy() const { return Fd(::openat(root_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

    // The directory of these real host names, no link followed on the way.
    Fd plainDirectory(const Components& names, size_t count) const {
        if (count == 0) return rootCopy();
        int fd = openBeneath(root_.get(), joined(names, count), O_PATH | O_DIRECTORY);
        if (fd >= 0 || errno != ENOSYS) return Fd(fd);
        Fd current = rootCopy();
        for (size_t i = 0; i < count && current; ++i)
            current.reset(::openat(current.get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return current;
    }

    // Walks path from the root: every step opened relative to the step before with links refused
    // by the kernel; a link met on the way is read and its target walked in its place, from the
    // root for an absolute one, which must lie inside the drive. 0 or an errno value.
    int locate(const Components& path, bool followLast, Location& out) const {
        progressed();
        std::deque<std::string> pending;
        Components real;
        Fd current;
        bool plain = true;
        for (const auto& c : path) plain = plain && plainComponent(c);
        if (plain && !path.empty()) {
            // The common case: the parent directory in one step; else (a link on the way, say)
            // step by step.
            current = plainDirectory(path, path.size() - 1);
            if (current) {
                real.assign(path.begin(), path.end() - 1);
                pending.push_back(path.back());
            }
        }
        if (!current) {
            current = rootCopy();
            real.clear();
            pending.assign(path.begin(), path.end());
        }
        if (!current) return errno;
        int links = 0;
        while (!pending.empty()) {
            std::string name = std::move(pending.front());
            pending.pop_front();
            bool last = pending.empty();
            if (name.empty() || name == ".") continue;
            if (name == "..") {
                if (real.empty()) return EACCES;
                real.pop_back();
                current = plainDirectory(real, real.size());
                if (!current) return errno;
                continue;
            }
            if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return EINVAL;
            if (last && !followLast) {
                return found(std::move(current), std::move(name), std::move(real), out);
            }
            Fd step(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!step) {
                if (last && errno == ENOENT) return found(std::move(current), std::move(name), std::move(real), out);
                return errno;
            }
            struct stat st {};
            if (::fstat(step.get(), &st) != 0) return errno;
            if (S_ISLNK(st.st_mode)) {
                if (++links > MAX_LINKS) return ELOOP;
                if (int e = followLink(step, pending, real, current); e != 0) return e;
                continue;
            }
            if (last) return found(std::move(current), std::move(name), std::move(real), out);
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            current = std::move(step);
            real.push_back(std::move(name));
        }
        // The path ends on a directory reached through "." or ".." (or is the root).
        if (real.empty()) return found(std::move(current), std::string(), std::move(real), out);
        std::string name = real.back();
        real.pop_back();
        Fd parent = plainDirectory(real, real.size());
        if (!parent) return errno;
        return found(std::move(parent), std::move(name), std::move(real), out);
    }

    // A link met on the walk: its target's names go before the rest of the path, walked from
    // the root for an absolute target, which must lie inside the drive. 0 or an errno value.
    int followLink(const Fd& link, std::deque<std::string>& pending, Components& real, Fd& current) const {
        std::string target = readLink(link.get(), "");
        if (target.empty()) return ENOENT;
        std::string_view rest = target;
        if (rest.front() == '/') {
            const std::string& root = rootPath_.native();
            if (rest.substr(0, root.size()) != root || (rest.size() > root.size() && rest[root.size()] != '/'))
                return EACCES;
            rest.remove_prefix(root.size());
            real.clear();
            current = rootCopy();
            if (!current) return errno;
        }
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('/', start);
            if (end == std::string_view::npos) end = rest.size();
            if (end > start) parts.emplace_back(rest.substr(start, end - start));
            start = end + 1;
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
        return 0;
    }

    static int found(Fd dir, std::string name, Components parent, Location& out) {
        out.dir = std::move(dir);
        out.real = std::move(parent);
        if (!name.empty()) out.real.push_back(name);
        out.name = std::move(name);
        return 0;
    }

    // The entry itself, never a link.
    bool statAt(const Location& where, struct stat& st) const {
        int rc = where.name.empty() ? ::fstat(where.dir.get(), &st)
                                    : ::fstatat(where.dir.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        return rc == 0 && !S_ISLNK(st.st_mode);
    }

    // The directory that path names (O_PATH), links inside the drive followed.
    Fd directory(const Components& path, Components* real = nullptr) const {
        Location where;
        if (int e = locate(path, true, where); e != 0) {
            errno = e;
            return Fd();
        }
        if (real) *real = where.real;
        if (where.name.empty()) return std::move(where.dir);
        return Fd(::openat(where.dir.get(), where.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    template <typename Change>
    int changeIn(const Components& dir, const std::string& name, Change change) {
        if (readOnly_) return EROFS;
        if (!plainComponent(name)) return EINVAL;
        Fd fd = directory(dir);
        if (!fd) return errno;
        memory_->clearLeftovers(fd.get());
        int rc = change(fd.get()) == 0 ? 0 : errno;
        memory_->changed(fd.get());
        return rc;
    }

    static constexpr int64_t RACY_NANOSECONDS = 50'000'000;

    Fd root_;
    fs::path rootPath_;
    bool readOnly_;
    std::shared_ptr<FolderMemory> memory_ = std::make_shared<FolderMemory>();
    std::shared_ptr<FileSet> set_ = std::make_shared<FileSet>();
};

}  // namespace

std::shared_ptr<DriveBackend> openFolderDrive(const fs::path& folder, bool readOnly, std::string& error) {
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return nullptr;
    }
    Fd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = errno == ENOTDIR ? folder.string() + ": not a directory"
                                 : folder.string() + ": " + std::error_code(errno, std::generic_category()).message();
        return nullptr;
    }
    error.clear();
    return std::make_shared<FolderFs>(std::move(fd), std::move(root), readOnly);
}

namespace hostfs {

Fd openReadOnly(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.reset();
    return fd;
}

}  // namespace hostfs

// The bytes of a device read as a file (NUL, CON): an unnamed file in memory.
Fd memoryFile(std::string_view data) {
#ifdef __EMSCRIPTEN__
    // The page's memory file system has no memfd_create: a file of it, unlinked at once.
    char name[] = "/tmp/dos-device-XXXXXX";
    Fd file(::mkstemp(name));
    if (file) ::unlink(name);
#else
    Fd file(::memfd_create("dos-device", MFD_CLOEXEC));
#endif
    if (!file) return file;
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(file.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fd();
        done += static_cast<size_t>(n);
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0) return Fd();
    return file;
}

}  // namespace dos
