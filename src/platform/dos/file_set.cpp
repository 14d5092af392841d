// The files of a set named together, through a journal at the drive's root.
#include "platform/dos/file_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/dos/devices.h"

namespace dos {

namespace {

constexpr size_t MAX_JOURNAL_BYTES = 1 << 20;

std::string hiddenName() {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string s(COPY_TEMPORARY_PREFIX);
    for (int i = 0; i < 6; ++i) s += ALPHABET[generator() % (sizeof ALPHABET - 1)];
    return s;
}

bool plainName(const std::string& c) {
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos &&
           c.find('\0') == std::string::npos;
}

void syncFolder(int dirfd) {
    Fd dir(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// Gives the open file a hidden name in its folder; 0 or an errno value.
int nameHidden(HeldFile& f) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hiddenName();
        int rc = ::linkat(f.file.get(), "", f.directory.get(), name.c_str(), AT_EMPTY_PATH);
        if (rc != 0 && errno != EEXIST) {
            std::string self = "/proc/self/fd/" + std::to_string(f.file.get());
            rc = ::linkat(AT_FDCWD, self.c_str(), f.directory.get(), name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (rc == 0) {
            f.temporary = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Removes the hidden name when it still names this file.
void removeHidden(HeldFile& f) {
    if (f.temporary.empty()) return;
    struct stat mine {}, there {};
    if (::fstat(f.file.get(), &mine) == 0 &&
        ::fstatat(f.directory.get(), f.temporary.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_ino == there.st_ino && mine.st_dev == there.st_dev)
        ::unlinkat(f.directory.get(), f.temporary.c_str(), 0);
    f.temporary.clear();
}

// The folder of these host names below the root, no link followed on the way.
Fd folderBelow(int rootFd, const std::string& joined) {
    Fd current(::openat(rootFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    size_t start = 0;
    while (current && start < joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string name = joined.substr(start, end - start);
        if (!plainName(name)) return Fd();
        current.reset(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = end + 1;
    }
    return current;
}

// The journal's records: folder (names joined by '/'), hidden name, name, each ended by NUL.
std::string journalOf(const std::vector<HeldFile>& files) {
    std::string text;
    for (const auto& f : files) {
        for (size_t i = 0; i < f.where.size(); ++i) text += (i ? "/" : "") + f.where[i];
        text += '\0';
        text += f.temporary + '\0' + f.name + '\0';
    }
    return text;
}

// Writes the journal whole under its new name, then gives it its name; 0 or an errno value.
int writeJournal(int rootFd, const std::string& text) {
    const std::string fresh(FILE_SET_JOURNAL_NEW), journal(FILE_SET_JOURNAL);
    Fd out(::openat(rootFd, fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return errno;
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(out.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int e = n < 0 ? errno : ENOSPC;
            ::unlinkat(rootFd, fresh.c_str(), 0);
            return e;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(out.get()) != 0 || ::renameat(rootFd, fresh.c_str(), rootFd, journal.c_str()) != 0) {
        int e = errno;
        ::unlinkat(rootFd, fresh.c_str(), 0);
        return e;
    }
    syncFolder(rootFd);
    return 0;
}

void removeJournal(int rootFd) {
    ::unlinkat(rootFd, std::string(FILE_SET_JOURNAL).c_str(), 0);
    syncFolder(rootFd);
}

}  // namespace

void FileSet::add(HeldFile file) {
    struct stat added {};
    ::fstat(file.directory.get(), &added);
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        struct stat held {};
        if (it->name == file.name && ::fstat(it->directory.get(), &held) == 0 && held.st_ino == added.st_ino &&
            held.st_dev == added.st_dev) {
            removeHidden(*it);
            files_.erase(it);
            break;
        }
    }
    files_.push_back(std::move(file));
}

void FileSet::drop() {
    for (auto& f : files_) removeHidden(f);
    files_.clear();
    holding_ = failed_ = false;
}

int FileSet::land(int rootFd, const std::function<void(int dirfd)>& changed) {
    if (failed_ || files_.empty()) {
        drop();
        return 0;
    }
    int e = 0;
    for (auto& f : files_)
        if (e == 0 && f.temporary.empty()) e = nameHidden(f);
    for (auto& f : files_) syncFolder(f.directory.get());
    // One file takes its name in one rename; several need the journal first.
    bool journal = files_.size() > 1;
    if (e == 0 && journal) e = writeJournal(rootFd, journalOf(files_));
    if (e != 0) {
        drop();
        return e;
    }
    for (auto& f : files_) {
        if (::renameat(f.directory.get(), f.temporary.c_str(), f.directory.get(), f.name.c_str()) != 0 && e == 0)
            e = errno;
        else
            f.temporary.clear();
    }
    for (auto& f : files_) {
        changed(f.directory.get());
        syncFolder(f.directory.get());
    }
    if (journal) removeJournal(rootFd);
    drop();
    return e;
}

int FileSet::finishInterrupted(int rootFd) {
    ::unlinkat(rootFd, std::string(FILE_SET_JOURNAL_NEW).c_str(), 0);
    Fd in(::openat(rootFd, std::string(FILE_SET_JOURNAL).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) return errno == ENOENT ? 0 : errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > MAX_JOURNAL_BYTES)
        return EINVAL;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    if (::pread(in.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return EIO;
    std::vector<std::string> fields;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i + 2 < fields.size(); i += 3) {
        const std::string &folder = fields[i], &hidden = fields[i + 1], &name = fields[i + 2];
        if (!isWorkingTemporaryName(hidden) || !plainName(name) || isDeviceName(name)) continue;
        Fd dir = folderBelow(rootFd, folder);
        struct stat waiting {};
        if (!dir || ::fstatat(dir.get(), hidden.c_str(), &waiting, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(waiting.st_mode))
            continue;  // already renamed before the run ended
        ::renameat(dir.get(), hidden.c_str(), dir.get(), name.c_str());
        syncFolder(dir.get());
    }
    removeJournal(rootFd);
    return 0;
}

}  // namespace dos
