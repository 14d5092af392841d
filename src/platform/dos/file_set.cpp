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
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos && c.find('\0') == std::string::npos;
}

void syncFolder(int dirfd) {
    Fd dir(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// A hidden name not in use in the file's folder now.
std::string freeHiddenName(const HeldFile& f) {
    for (;;) {
        std::string name = hiddenName();
        struct stat st {};
        if (::fstatat(f.directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
    }
}

// Gives the open file the hidden name chosen for it; 0 or an errno value.
int linkHidden(const HeldFile& f) {
    if (::linkat(f.file.get(), "", f.directory.get(), f.temporary.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    std::string self = "/proc/self/fd/" + std::to_string(f.file.get());
    if (::linkat(AT_FDCWD, self.c_str(), f.directory.get(), f.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// Removes the hidden name when it still names this file.
void removeHidden(HeldFile& f) {
    if (f.temporary.empty()) return;
    struct stat mine {
    }, there{};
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

// Writes the journal whole, on the disk, under its new name; 0 or an errno value.
int writeJournal(int rootFd, const std::string& text) {
    const std::string fresh(FILE_SET_JOURNAL_NEW);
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
    if (::fsync(out.get()) != 0) {
        int e = errno;
        ::unlinkat(rootFd, fresh.c_str(), 0);
        return e;
    }
    syncFolder(rootFd);
    return 0;
}

// The set's point of no return: the journal takes its name, and the set is as good as landed.
int confirmJournal(int rootFd) {
    if (::renameat(rootFd, std::string(FILE_SET_JOURNAL_NEW).c_str(), rootFd, std::string(FILE_SET_JOURNAL).c_str()) !=
        0)
        return errno;
    syncFolder(rootFd);
    return 0;
}

// A journal's records: folder, hidden name, name.
struct JournalRecord {
    std::string folder, hidden, name;
};

std::vector<JournalRecord> readJournal(int rootFd, std::string_view name) {
    std::vector<JournalRecord> records;
    Fd in(::openat(rootFd, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > MAX_JOURNAL_BYTES)
        return records;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    if (::pread(in.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return records;
    std::vector<std::string> fields;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i + 2 < fields.size(); i += 3) {
        // Only what a set can name: a working temporary's name and a plain file name, in a
        // folder reached below the root without a link.
        if (!isWorkingTemporaryName(fields[i + 1]) || !plainName(fields[i + 2]) || isDeviceName(fields[i + 2]))
            continue;
        records.push_back({fields[i], fields[i + 1], fields[i + 2]});
    }
    return records;
}

void removeJournal(int rootFd, std::string_view name) {
    if (::unlinkat(rootFd, std::string(name).c_str(), 0) == 0) syncFolder(rootFd);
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
    // The files without a name yet get their hidden names once the journal lists them, so that
    // a set cut short before the journal is confirmed can be taken back whole.
    std::vector<bool> toLink(files_.size(), false);
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i].temporary.empty()) continue;
        files_[i].temporary = freeHiddenName(files_[i]);
        toLink[i] = true;
    }
    // One file takes its name in one rename; several need the journal.
    const bool journal = files_.size() > 1;
    int e = journal ? writeJournal(rootFd, journalOf(files_)) : 0;
    // A name chosen for a file not linked stays with it: dropping removes a hidden name only
    // where it names that very file.
    for (size_t i = 0; i < files_.size() && e == 0; ++i)
        if (toLink[i]) e = linkHidden(files_[i]);
    for (auto& f : files_) syncFolder(f.directory.get());
    if (e == 0 && journal) e = confirmJournal(rootFd);
    if (e != 0) {
        if (journal) removeJournal(rootFd, FILE_SET_JOURNAL_NEW);
        drop();
        return e;
    }
    for (auto& f : files_) {
        if (::renameat(f.directory.get(), f.temporary.c_str(), f.directory.get(), f.name.c_str()) != 0) {
            if (e == 0) e = errno;
        } else {
            f.temporary.clear();
        }
    }
    for (auto& f : files_) {
        changed(f.directory.get());
        syncFolder(f.directory.get());
    }
    if (journal) removeJournal(rootFd, FILE_SET_JOURNAL);
    drop();
    return e;
}

int FileSet::finishInterrupted(int rootFd) {
    // A confirmed journal: the set goes on to its end. One never confirmed: the set is taken
    // back, its hidden files removed.
    for (auto records = readJournal(rootFd, FILE_SET_JOURNAL); const auto& r : records) {
        Fd dir = folderBelow(rootFd, r.folder);
        struct stat waiting {};
        if (!dir || ::fstatat(dir.get(), r.hidden.c_str(), &waiting, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(waiting.st_mode))
            continue;  // renamed before the run ended
        ::renameat(dir.get(), r.hidden.c_str(), dir.get(), r.name.c_str());
        syncFolder(dir.get());
    }
    for (auto records = readJournal(rootFd, FILE_SET_JOURNAL_NEW); const auto& r : records) {
        Fd dir = folderBelow(rootFd, r.folder);
        struct stat waiting {};
        if (dir && ::fstatat(dir.get(), r.hidden.c_str(), &waiting, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(waiting.st_mode)) {
            ::unlinkat(dir.get(), r.hidden.c_str(), 0);
            syncFolder(dir.get());
        }
    }
    removeJournal(rootFd, FILE_SET_JOURNAL);
    removeJournal(rootFd, FILE_SET_JOURNAL_NEW);
    return 0;
}

}  // namespace dos
