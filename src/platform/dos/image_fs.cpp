// The image backend of the drives: the volume's tree read with mdir and mattrib, files read with
// mtype, every change made with mcopy, mmd, mrd, mdel or mren on a working copy of the image that
// replaces the image at the end of the DOS command. The tools see the image only through a
// descriptor of ours (/dev/fd/3 in the child), so the name can never be swapped under them.
#include "platform/dos/image_fs.h"

#include "platform/dos/devices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>
#include <vector>

#include "platform/dos/messages.h"

extern char** environ;

namespace fs = std::filesystem;

namespace dos {

namespace {

constexpr size_t SECTOR = 512;
// A listing longer than this is no volume's: a directory whose cluster chain runs in a circle
// makes mdir list it forever. The tool is stopped there and the answer taken as a failure.
constexpr size_t TOOL_OUTPUT_LIMIT = 64 * 1024 * 1024;
constexpr size_t MESSAGE_DETAIL_LIMIT = 100;
// The working copy's name in the image's folder: ".NAME.work-XXXXXX".
constexpr std::string_view WORK_INFIX = ".work-";

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }
uint32_t be32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (p[2] << 8) | p[3];
}

bool readAt(int fd, unsigned char* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A FAT boot sector: a jump, a sane BIOS parameter block; its volume's size and cluster size in bytes.
bool fatBootSector(const unsigned char* s, uint64_t& volumeBytes, uint64_t* clusterBytes = nullptr) {
    if (s[0] != 0xEB && s[0] != 0xE9) return false;
    unsigned bytesPerSector = le16(s + 11);
    unsigned perCluster = s[13];
    if (bytesPerSector != 512 && bytesPerSector != 1024 && bytesPerSector != 2048 && bytesPerSector != 4096)
        return false;
    if (perCluster == 0 || (perCluster & (perCluster - 1)) != 0) return false;
    if (le16(s + 14) == 0 || s[16] == 0 || s[16] > 2) return false;
    uint64_t sectors = le16(s + 19);
    if (sectors == 0) sectors = le32(s + 32);
    if (sectors == 0) return false;
    volumeBytes = sectors * bytesPerSector;
    if (clusterBytes) *clusterBytes = uint64_t{perCluster} * bytesPerSector;
    return true;
}

bool fatPartitionType(unsigned type) {
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x1B: case 0x1C: case 0x1E:
        return true;
    default:
        return false;
    }
}

bool extendedPartitionType(unsigned type) { return type == 0x05 || type == 0x0F || type == 0x85; }

struct ToolResult {
    int status = -1;     // the exit status, -1 when the tool could not be started or was killed
    std::string output;  // standard output and error together (error only when output went to a file)
};

// A descriptor of ours numbered 10 or above, so that the child's dup2 onto 3 or 4 always copies.
Fd highCopy(int fd) { return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

// Runs an mtools command with the image as descriptor 3 and, when given, another file as
// descriptor 4; standard output into outputFile when given. MTOOLS_SKIP_CHECK lets images with
// odd geometry through, MTOOLSRC=/dev/null keeps a user's drive definitions out, LC_ALL=C keeps
// the listings' format fixed.
// A file the tool writes into outputFile stops at outputLimit bytes (a file whose cluster chain
// runs in a circle would never end): past it the tool is stopped and the run failed.
ToolResult runTool(std::vector<std::string> args, int image, int extra = -1, int outputFile = -1,
                   uint64_t outputLimit = UINT64_MAX) {
    ToolResult result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    Fd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
    Fd imageCopy = highCopy(image);
    Fd extraCopy = extra >= 0 ? highCopy(extra) : Fd();
    Fd outputCopy = outputFile >= 0 ? highCopy(outputFile) : Fd();

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("MTOOLS", 0) == 0 || v.rfind("LC_", 0) == 0 || v.rfind("LANG", 0) == 0) continue;
        env.emplace_back(v);
    }
    env.emplace_back("MTOOLS_SKIP_CHECK=1");
    env.emplace_back("MTOOLSRC=/dev/null");
    env.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputCopy ? outputCopy.get() : writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
    if (imageCopy) posix_spawn_file_actions_adddup2(&actions, imageCopy.get(), 3);
    if (extraCopy) posix_spawn_file_actions_adddup2(&actions, extraCopy.get(), 4);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (rc != 0) {
        result.output = args[0] + " (mtools) cannot be started";
        return result;
    }
    char block[16384];
    bool stopped = false;
    for (;;) {
        if (outputFile >= 0 && outputLimit != UINT64_MAX) {
            // Wait for output a while at a time, and look at the file's size in between.
            struct pollfd p {readEnd.get(), POLLIN, 0};
            int ready = ::poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR) break;
            struct stat st {};
            if (::fstat(outputFile, &st) == 0 && static_cast<uint64_t>(st.st_size) > outputLimit) {
                stopped = true;
                break;
            }
            if (ready <= 0) continue;
        }
        ssize_t n = ::read(readEnd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (result.output.size() + static_cast<size_t>(n) > TOOL_OUTPUT_LIMIT) {
            stopped = true;
            break;
        }
        result.output.append(block, static_cast<size_t>(n));
    }
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    if (stopped) {
        result.output = args[0] + ": the volume's directories or files run in a circle";
        return result;
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The first non-empty line of a tool's output, in printable ASCII and of bounded length.
std::string firstLine(const std::string& output) {
    std::string line;
    for (char c : output) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) break;
            continue;
        }
        if (line.size() < MESSAGE_DETAIL_LIMIT) line += (c >= 32 && c < 127) ? c : '?';
    }
    return line;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// "2024-01-31" and "13:45" as local time.
bool parseDateTime(const std::string& date, const std::string& time, int64_t& seconds) {
    std::tm tm {};
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return false;
    if (std::sscanf(time.c_str(), "%2d:%2d", &tm.tm_hour, &tm.tm_min) != 2) return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    seconds = static_cast<int64_t>(std::mktime(&tm));
    return true;
}

// Copies the image into the working copy: a reflink when the file system offers one, else the
// data only (holes stay holes).
int copyImage(int from, int to) {
    if (::ioctl(to, FICLONE, from) == 0) return 0;
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    if (::ftruncate(to, st.st_size) != 0) return errno;
    off_t end = st.st_size;
    off_t position = 0;
    while (position < end) {
        off_t data = ::lseek(from, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            data = position;             // no hole search here: copy everything
        }
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) hole = end;
        off_t in = data, out = data;
        // Where the file systems cannot copy between themselves, the bytes go through this.
        // (Never a thread_local: a 64 KB static TLS block would not leave the small stacks of
        // other libraries' threads, such as the sound library's, room to start.)
        std::vector<char> block;
        while (in < hole) {
            ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(hole - in), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                if (block.empty()) block.resize(1 << 16);
                ssize_t r = ::pread(from, block.data(), std::min<off_t>(static_cast<off_t>(block.size()), hole - in), in);
                if (r <= 0) return r < 0 ? errno : EIO;
                for (ssize_t done = 0; done < r;) {
                    ssize_t w = ::pwrite(to, block.data() + done, static_cast<size_t>(r - done), out + done);
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return w < 0 ? errno : ENOSPC;
                    done += w;
                }
                in += r;
                out += r;
                continue;
            }
            if (n < 0) return errno;
            if (n == 0) return EIO;
        }
        position = hole;
    }
    return 0;
}

void syncFolder(const fs::path& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// A private file in TMPDIR (or /tmp) with no name: nothing is left behind however the run ends.
Fd anonymousFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return Fd(fd);
    std::string pattern = base + "/torv2util-file-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return Fd(fd);
}

// An error of a writing tool as an errno value.
int toolError(const ToolResult& r) {
    if (r.status == 0) return 0;
    const std::string& o = r.output;
    if (o.find("Disk full") != std::string::npos || o.find("disk full") != std::string::npos ||
        o.find("No space") != std::string::npos || o.find("Root directory full") != std::string::npos ||
        o.find("directory full") != std::string::npos)
        return ENOSPC;
    return EIO;
}

// The working copies an earlier run left behind when it was killed in a command.
bool isWorkingCopyOf(const std::string& entry, const std::string& image) {
    std::string prefix = "." + image + std::string(WORK_INFIX);
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}

struct ImageEntry {
    DirEntry entry;        // hostName: the short name as the tools list it
    std::string longName;  // the long name, when it has one
    bool system = false;
};

struct ImageDir {
    std::vector<ImageEntry> entries;
};

class ImageFs;

class ImageNewFile : public NewFile {
public:
    ImageNewFile(ImageFs& owner, Components dir, Fd file)
        : owner_(owner), dir_(std::move(dir)), file_(std::move(file)) {}
    int fd() const override { return file_.get(); }
    int commit(const std::string& name, mode_t mode, const struct timespec* times) override;

private:
    ImageFs& owner_;
    Components dir_;
    Fd file_;
};

class ImageFs : public DriveFs {
public:
    ImageFs(fs::path image, Fd locked, uint64_t offset, uint64_t clusterBytes, bool readOnly)
        : image_(std::move(image)), image_fd_(std::move(locked)), offset_(offset), cluster_(clusterBytes),
          readOnly_(readOnly) {
        static uint64_t nextDevice = 1;
        device_ = (uint64_t{0xD15C} << 32) | nextDevice++;
    }

    ~ImageFs() override { discardWork(); }

    // Reads the tree; "" or what the tools said.
    std::string load() {
        if (loaded_) return {};
        dirs_.clear();
        dirs_[""];
        free_ = 0;
        ToolResult listing = tool({"mdir", "-/", "-a"}, "::");
        if (listing.status != 0) {
            // A volume with nothing in it gives no tree: its root alone then.
            listing = tool({"mdir", "-a"}, "::");
            if (listing.status != 0) return firstLine(listing.output);
        }
        std::string current;
        bool inDirectory = false;
        for (const std::string& line : splitLines(listing.output)) {
            if (line.rfind("Directory for ::", 0) == 0) {
                std::string printed = line.substr(16);
                inDirectory = resolvePrinted(printed, current, nullptr);
                continue;
            }
            if (size_t at = line.find(" bytes free"); at != std::string::npos) {
                uint64_t n = 0;
                for (char c : line.substr(0, at))
                    if (c >= '0' && c <= '9') n = n * 10 + static_cast<uint64_t>(c - '0');
                free_ = n;
                continue;
            }
            if (!inDirectory || line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
            std::string base = trimmed(std::string_view(line).substr(0, 8));
            std::string ext = trimmed(std::string_view(line).substr(9, 3));
            if (base.empty() || base == "." || base == "..") continue;
            std::string rest = line.substr(12);
            size_t p = 0;
            auto token = [&]() {
                while (p < rest.size() && rest[p] == ' ') ++p;
                size_t start = p;
                while (p < rest.size() && rest[p] != ' ') ++p;
                return rest.substr(start, p - start);
            };
            std::string size = token(), date = token(), time = token();
            ImageEntry e;
            e.entry.hostName = ext.empty() ? base : base + "." + ext;
            e.entry.dosName = upperCase(e.entry.hostName);
            e.entry.directory = size == "<DIR>";
            if (!e.entry.directory) {
                if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos) continue;
                e.entry.size = std::stoull(size);
            }
            if (!parseDateTime(date, time, e.entry.modified)) continue;
            if (p + 2 <= rest.size()) e.longName = trimmed(std::string_view(rest).substr(p));
            if (e.longName == e.entry.hostName) e.longName.clear();
            dirs_[current].entries.push_back(e);
            if (e.entry.directory) dirs_[childKey(current, e.entry.hostName)];
        }
        ToolResult attributes = tool({"mattrib", "-/"}, "::");
        if (attributes.status == 0) {
            for (const std::string& line : splitLines(attributes.output)) {
                size_t at = line.find("::/");
                if (at == std::string::npos) continue;
                std::string flags = line.substr(0, at);
                std::string key;
                ImageEntry* e = nullptr;
                if (!resolvePrinted(line.substr(at + 2), key, &e) || !e) continue;
                e->entry.readOnly = flags.find('R') != std::string::npos;
                e->entry.hidden = flags.find('H') != std::string::npos;
                e->system = flags.find('S') != std::string::npos;
            }
        }
        loaded_ = true;
        return {};
    }

    std::vector<DirEntry> list(const Components& dir) override {
        std::vector<DirEntry> out;
        if (const ImageDir* d = directory(dir))
            for (const auto& e : d->entries) out.push_back(e.entry);
        return out;
    }

    std::optional<FileInfo> stat(const Components& path) override {
        FileInfo info;
        info.device = device_;
        if (path.empty()) {
            if (!directory(path)) return std::nullopt;
            info.directory = true;
            info.mode = S_IFDIR | (readOnly_ ? 0555 : 0755);
            info.inode = identity("");
            return info;
        }
        const ImageEntry* e = entry(path);
        if (!e) return std::nullopt;
        info.directory = e->entry.directory;
        info.regular = !e->entry.directory;
        mode_t permissions = e->entry.readOnly ? 0444 : 0644;
        if (e->entry.directory) permissions |= 0111;
        info.mode = (e->entry.directory ? S_IFDIR : S_IFREG) | permissions;
        info.size = e->entry.size;
        info.modified = e->entry.modified;
        info.modifyTime.tv_sec = info.accessTime.tv_sec = static_cast<time_t>(e->entry.modified);
        info.inode = identity(keyOf(path));
        return info;
    }

    bool hasEntry(const Components& dir, const std::string& name) override {
        const ImageDir* d = directory(dir);
        if (!d) return false;
        for (const auto& e : d->entries)
            if (equalsIgnoreCase(e.entry.hostName, name) || (!e.longName.empty() && equalsIgnoreCase(e.longName, name)))
                return true;
        return false;
    }

    Fd openRead(const Components& path) override {
        const ImageEntry* e = entry(path);
        if (!e || e->entry.directory) {
            errno = e ? EISDIR : ENOENT;
            return Fd();
        }
        Fd file = anonymousFile();
        if (!file) return Fd();
        // A file is as long as its directory entry says; a chain of clusters that goes on past
        // that (in a circle, on a damaged volume) is stopped there.
        ToolResult r = tool({"mtype"}, toolPath(path), -1, file.get(), e->entry.size + 65536);
        if (r.status != 0) {
            errno = EIO;
            return Fd();
        }
        // The file keeps its date and time, as a copy of it does.
        struct timespec times[2] = {{static_cast<time_t>(e->entry.modified), 0},
                                    {static_cast<time_t>(e->entry.modified), 0}};
        ::futimens(file.get(), times);
        ::lseek(file.get(), 0, SEEK_SET);
        return file;
    }

    int makeDirectory(const Components& dir, const std::string& name) override {
        if (isDeviceName(name)) return EACCES;
        if (!directory(dir)) return ENOENT;
        if (hasEntry(dir, name)) return EEXIST;
        int e = change({"mmd", "-D", "s"}, {}, child(dir, name));
        if (e == 0) {
            DirEntry d;
            d.hostName = d.dosName = upperCase(name);
            d.directory = true;
            d.modified = static_cast<int64_t>(std::time(nullptr));
            noteEntry(dir, d, 0);
            if (loaded_) dirs_[childKey(keyOf(dir), name)];
        }
        return e;
    }

    int removeDirectory(const Components& dir, const std::string& name) override {
        Components path = child(dir, name);
        const ImageEntry* e = entry(path);
        if (!e) return ENOENT;
        if (!e->entry.directory) return ENOTDIR;
        if (const ImageDir* d = directory(path); !d || !d->entries.empty()) return ENOTEMPTY;
        int changed = change({"mrd"}, {}, path);
        if (changed == 0) {
            forgetEntry(dir, name);
            dirs_.erase(keyOf(path));
        }
        return changed;
    }

    int removeFile(const Components& dir, const std::string& name) override {
        Components path = child(dir, name);
        const ImageEntry* e = entry(path);
        if (!e) return ENOENT;
        if (e->entry.directory) return EISDIR;
        int changed = change({"mdel"}, {}, path);
        if (changed == 0) forgetEntry(dir, name);
        return changed;
    }

    int renameEntry(const Components& dir, const std::string& from, const std::string& to) override {
        if (isDeviceName(to)) return EACCES;
        Components path = child(dir, from);
        if (!entry(path)) return ENOENT;
        if (hasEntry(dir, to)) return EEXIST;
        int e = change({"mren"}, {}, path, toolPath(child(dir, to)));
        loaded_ = false;  // a directory takes its whole tree to the new name
        return e;
    }

    bool writableDirectory(const Components& dir) override { return !readOnly_ && directory(dir); }

    std::optional<uint64_t> freeSpace(const Components& dir) override {
        if (!directory(dir)) return std::nullopt;
        return free_;
    }

    std::unique_ptr<NewFile> createFile(const Components& dir) override {
        if (readOnly_) {
            errno = EROFS;
            return nullptr;
        }
        if (!directory(dir)) {
            errno = ENOENT;
            return nullptr;
        }
        Fd file = anonymousFile();
        if (!file) return nullptr;
        return std::make_unique<ImageNewFile>(*this, dir, std::move(file));
    }

    fs::path hostPath(const Components&) const override { return {}; }

    void abandonCommand() override { failed_ = true; }

    std::string endCommand() override {
        if (!work_) {
            failed_ = false;
            return {};
        }
        if (failed_) {
            discardWork();
            return {};
        }
        int e = 0;
        if (::fsync(work_.get()) != 0) e = errno;
        if (e == 0 && ::rename(workPath_.c_str(), image_.c_str()) != 0) e = errno;
        if (e != 0) {
            discardWork();
            return e == ENOSPC || e == EDQUOT ? std::string(messages::INSUFFICIENT_SPACE) : "Write error";
        }
        syncFolder(image_.parent_path());
        // The working copy is the image now, and holds its lock.
        image_fd_ = std::move(work_);
        workPath_.clear();
        return {};
    }

    // Writes the new file's data into the directory under that name, replacing a file of that name.
    int putFile(const Components& dir, const std::string& name, int data, mode_t mode,
                const struct timespec* times) {
        if (times) ::futimens(data, times);
        Components path = child(dir, name);
        if (const ImageEntry* e = entry(path); e && e->entry.directory) return EISDIR;
        int e = change({"mcopy", "-o", "-m"}, "/dev/fd/4", path, {}, data);
        if (e == 0 && (mode & 0222) == 0) e = change({"mattrib", "+r"}, {}, path);
        struct stat st {};
        if (e == 0 && ::fstat(data, &st) == 0) {
            DirEntry d;
            d.hostName = d.dosName = upperCase(name);
            d.size = static_cast<uint64_t>(st.st_size);
            d.modified = static_cast<int64_t>(st.st_mtime);
            d.readOnly = (mode & 0222) == 0;
            noteEntry(dir, d, d.size);
        } else if (e == 0) {
            loaded_ = false;
        }
        return e;
    }

    // The tree after a change of ours, kept without reading it again: the entry made or
    // replaced, and the clusters it takes from the free space.
    void noteEntry(const Components& dir, const DirEntry& made, uint64_t bytes) {
        if (!loaded_) return;
        auto it = dirs_.find(keyOf(dir));
        if (it == dirs_.end()) {
            loaded_ = false;
            return;
        }
        uint64_t before = 0;
        auto& entries = it->second.entries;
        auto there = std::find_if(entries.begin(), entries.end(),
                                  [&](const ImageEntry& e) { return equalsIgnoreCase(e.entry.hostName, made.hostName); });
        if (there != entries.end()) {
            before = clusters(there->entry.size);
            there->entry = made;
            there->longName.clear();
        } else {
            ImageEntry e;
            e.entry = made;
            entries.push_back(std::move(e));
        }
        uint64_t after = made.directory ? cluster_ : clusters(bytes);
        free_ = free_ + before >= after ? free_ + before - after : 0;
    }

    void forgetEntry(const Components& dir, const std::string& name) {
        if (!loaded_) return;
        auto it = dirs_.find(keyOf(dir));
        if (it == dirs_.end()) {
            loaded_ = false;
            return;
        }
        auto& entries = it->second.entries;
        auto there = std::find_if(entries.begin(), entries.end(),
                                  [&](const ImageEntry& e) { return equalsIgnoreCase(e.entry.hostName, name); });
        if (there == entries.end()) return;
        free_ += there->entry.directory ? cluster_ : clusters(there->entry.size);
        entries.erase(there);
    }

    uint64_t clusters(uint64_t bytes) const { return cluster_ ? (bytes + cluster_ - 1) / cluster_ * cluster_ : 0; }

    // Takes the working copies left by a run that was killed.
    void removeLeftovers() {
        std::error_code ec;
        const std::string name = image_.filename().string();
        for (const auto& e : fs::directory_iterator(image_.parent_path(), ec)) {
            std::string entry = e.path().filename().string();
            if (isWorkingCopyOf(entry, name) && e.is_regular_file(ec)) fs::remove(e.path(), ec);
        }
    }

private:
    static std::string childKey(const std::string& key, const std::string& name) {
        return key.empty() ? upperCase(name) : key + "/" + upperCase(name);
    }

    static std::string keyOf(const Components& path) {
        std::string key;
        for (const auto& c : path) key = childKey(key, c);
        return key;
    }

    static Components child(const Components& dir, const std::string& name) {
        Components path = dir;
        path.push_back(name);
        return path;
    }

    // "::/DIR/NAME" in short names.
    static std::string toolPath(const Components& path) {
        std::string s = "::";
        for (const auto& c : path) s += "/" + c;
        if (path.empty()) s += "/";
        return s;
    }

    uint64_t identity(const std::string& key) {
        auto [it, added] = identities_.emplace(key, identities_.size() + 1);
        (void)added;
        return it->second;
    }

    // A path as the tools print it ("/SUB/Long Name"): the key of the directory it names, or of
    // the entry's directory when entry is asked for.
    bool resolvePrinted(const std::string& printed, std::string& key, ImageEntry** entryOut) {
        key.clear();
        auto parts = splitPath(printed);
        if (entryOut) *entryOut = nullptr;
        for (size_t i = 0; i < parts.size(); ++i) {
            auto it = dirs_.find(key);
            if (it == dirs_.end()) return false;
            ImageEntry* found = nullptr;
            for (auto& e : it->second.entries)
                if (e.longName == parts[i] || equalsIgnoreCase(e.entry.hostName, parts[i])) {
                    found = &e;
                    break;
                }
            if (!found) return false;
            if (entryOut && i + 1 == parts.size()) {
                *entryOut = found;
                return true;
            }
            if (!found->entry.directory) return false;
            key = childKey(key, found->entry.hostName);
        }
        return dirs_.count(key) != 0;
    }

    const ImageDir* directory(const Components& dir) {
        if (!load().empty()) return nullptr;
        auto it = dirs_.find(keyOf(dir));
        return it == dirs_.end() ? nullptr : &it->second;
    }

    const ImageEntry* entry(const Components& path) {
        if (path.empty()) return nullptr;
        const ImageDir* d = directory(Components(path.begin(), path.end() - 1));
        if (!d) return nullptr;
        for (const auto& e : d->entries)
            if (equalsIgnoreCase(e.entry.hostName, path.back())) return &e;
        return nullptr;
    }

    // The image the tools work on: the working copy during a command that writes.
    int currentImage() const { return work_ ? work_.get() : image_fd_.get(); }

    std::string imageArgument() const {
        return "/dev/fd/3" + (offset_ ? "@@" + std::to_string(offset_) : std::string());
    }

    ToolResult tool(std::vector<std::string> args, const std::string& target, int extra = -1, int output = -1,
                    uint64_t outputLimit = UINT64_MAX) {
        args.insert(args.begin() + 1, {"-i", imageArgument()});
        args.push_back(target);
        return runTool(std::move(args), currentImage(), extra, output, outputLimit);
    }

    // A change made on the working copy: the tool and its options, a source (mcopy's), the
    // entry it changes, a second name (mren's). 0 or an errno value; a failed change makes the
    // whole command's changes go at its end.
    int change(std::vector<std::string> args, const std::string& source, const Components& path,
               const std::string& second = {}, int extra = -1) {
        if (readOnly_) return EROFS;
        if (int e = beginWork(); e != 0) return e;
        args.insert(args.begin() + 1, {"-i", imageArgument()});
        if (!source.empty()) args.push_back(source);
        args.push_back(toolPath(path));
        if (!second.empty()) args.push_back(second);
        ToolResult r = runTool(std::move(args), currentImage(), extra);
        int e = toolError(r);
        if (e != 0) {
            failed_ = true;
            loaded_ = false;
        } else if (cluster_ == 0) {
            loaded_ = false;  // no cluster size to keep the free space by: read it all again
        }
        return e;
    }

    int beginWork() {
        if (work_) return 0;
        const fs::path folder = image_.parent_path();
        std::string pattern = (folder / ("." + image_.filename().string() + std::string(WORK_INFIX) + "XXXXXX")).string();
        Fd work(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!work) return errno;
        struct stat st {};
        int e = ::fstat(image_fd_.get(), &st) == 0 ? 0 : errno;
        if (e == 0) e = copyImage(image_fd_.get(), work.get());
        if (e == 0 && ::fchmod(work.get(), st.st_mode & 07777) != 0) e = errno;
        // Locked before it takes the image's name, so that the lock never lapses.
        if (e == 0 && ::flock(work.get(), LOCK_EX | LOCK_NB) != 0) e = errno;
        if (e != 0) {
            ::unlink(pattern.c_str());
            return e == EDQUOT ? ENOSPC : e;
        }
        work_ = std::move(work);
        workPath_ = pattern;
        return 0;
    }

    void discardWork() {
        if (!work_) return;
        ::unlink(workPath_.c_str());
        work_.reset();
        workPath_.clear();
        failed_ = false;
        loaded_ = false;
    }

    fs::path image_;
    Fd image_fd_;  // the image, open and locked
    uint64_t offset_;
    uint64_t cluster_;
    bool readOnly_;
    uint64_t device_ = 0;
    Fd work_;       // the working copy while a command writes
    std::string workPath_;
    bool failed_ = false;
    bool loaded_ = false;
    std::map<std::string, ImageDir> dirs_;  // by upper-case short path, "" for the root
    uint64_t free_ = 0;
    std::map<std::string, uint64_t> identities_;
};

int ImageNewFile::commit(const std::string& name, mode_t mode, const struct timespec* times) {
    return owner_.putFile(dir_, name, file_.get(), mode, times);
}

}  // namespace


std::string locateVolume(int fd, uint64_t fileSize, int partition, VolumeLocation& out) {
    out = VolumeLocation{};
    if (fileSize < SECTOR) return "it is too small to be a disk image";
    unsigned char sector[SECTOR];
    uint64_t diskBytes = fileSize;
    if (!readAt(fd, sector, SECTOR, 0)) return "it cannot be read";
    if (std::memcmp(sector, "conectix", 8) == 0) return "it is a dynamic VHD (only fixed-size VHDs can be mounted)";
    unsigned char footer[SECTOR];
    if (fileSize >= 2 * SECTOR && readAt(fd, footer, SECTOR, fileSize - SECTOR) &&
        std::memcmp(footer, "conectix", 8) == 0) {
        uint32_t type = be32(footer + 60);
        if (type != 2) return "it is a dynamic or differencing VHD (only fixed-size VHDs can be mounted)";
        diskBytes = fileSize - SECTOR;
    }
    if (diskBytes > LARGEST_FAT_VOLUME + 64 * SECTOR)
        return "it is larger than the largest FAT volume (2 TiB)";
    out.diskBytes = diskBytes;
    uint64_t volumeBytes = 0;
    const bool signature = sector[510] == 0x55 && sector[511] == 0xAA;
    if (fatBootSector(sector, volumeBytes, &out.clusterBytes)) {
        if (partition != 0) return "it holds no partition table (drop the :" + std::to_string(partition) + ")";
        if (volumeBytes > diskBytes)
            return "it is truncated (" + std::to_string(diskBytes) + " of " + std::to_string(volumeBytes) + " bytes)";
        return {};
    }
    if (!signature) {
        if (partition != 0) return "it holds no partition table (drop the :" + std::to_string(partition) + ")";
        return {};  // no BIOS parameter block: left to mtools (early floppies go by their media byte)
    }
    struct Entry {
        unsigned type;
        uint64_t start, length;
    } entries[4];
    bool gpt = false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* p = sector + 446 + 16 * i;
        entries[i] = {p[4], uint64_t{le32(p + 8)} * SECTOR, uint64_t{le32(p + 12)} * SECTOR};
        gpt = gpt || p[4] == 0xEE;
    }
    if (gpt) return "it has a GPT partition table (only MBR partitions can be mounted)";
    auto check = [&](int n) -> std::string {
        const Entry& e = entries[n - 1];
        const std::string named = "partition " + std::to_string(n);
        if (e.type == 0 || e.length == 0) return "it has no " + named;
        if (extendedPartitionType(e.type))
            return named + " is an extended partition (only primary partitions can be mounted)";
        if (e.start + e.length > diskBytes)
            return named + " is cut short (" + std::to_string(diskBytes) + " of " +
                   std::to_string(e.start + e.length) + " bytes)";
        unsigned char boot[SECTOR];
        uint64_t bytes = 0;
        if (!readAt(fd, boot, SECTOR, e.start) || !fatBootSector(boot, bytes, &out.clusterBytes))
            return named + " holds no FAT volume";
        if (bytes > e.length + SECTOR) return named + " holds a FAT volume larger than the partition";
        out.offset = e.start;
        return {};
    };
    if (partition != 0) return check(partition);
    bool extended = false;
    std::string firstProblem;
    for (int n = 1; n <= 4; ++n) {
        if (fatPartitionType(entries[n - 1].type)) {
            std::string problem = check(n);
            if (problem.empty()) return {};
            if (firstProblem.empty()) firstProblem = problem;
        }
        extended = extended || extendedPartitionType(entries[n - 1].type);
    }
    if (!firstProblem.empty()) {
        out.offset = 0;
        return firstProblem;
    }
    out.offset = 0;
    return extended ? "it holds no FAT volume in a primary partition (extended partitions cannot be mounted)"
                    : "it holds no FAT volume";
}

std::shared_ptr<DriveFs> openImageDrive(const ImageName& wanted, std::string& error) {
    const std::string named = "the disk image '" + wanted.file.string() + "'";
    std::error_code ec;
    fs::path image = fs::absolute(wanted.file, ec);
    auto status = fs::status(image, ec);
    if (ec || !fs::exists(status)) {
        error = named + " does not exist";
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        error = named + " is not a regular file";
        return nullptr;
    }
    // An image nobody may write stays unwritten here too, whoever runs the program.
    if (!wanted.readOnly && (fs::status(image, ec).permissions() & fs::perms::all & (fs::perms::owner_write |
                                                                                  fs::perms::group_write |
                                                                                  fs::perms::others_write)) ==
                              fs::perms::none) {
        error = named + " may not be written (add :ro to mount it read-only)";
        return nullptr;
    }
    // The image itself, locked: a writer alone, readers together. The lock is taken on what the
    // name leads to at that moment, checked again after locking.
    Fd fd;
    for (int attempt = 0; attempt < 5; ++attempt) {
        fd.reset(::open(image.c_str(), (wanted.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY));
        if (!fd) {
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                error = named + " may not be written (add :ro to mount it read-only)";
            else
                error = named + " cannot be opened: " + std::error_code(errno, std::generic_category()).message();
            return nullptr;
        }
        if (::flock(fd.get(), (wanted.readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            error = named + " is in use (by another program, or mounted twice)";
            return nullptr;
        }
        struct stat mine {}, there {};
        if (::fstat(fd.get(), &mine) == 0 && ::stat(image.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
            mine.st_dev == there.st_dev)
            break;
        fd.reset();
    }
    if (!fd) {
        error = named + " keeps changing";
        return nullptr;
    }
    if (!wanted.readOnly && ::access(image.parent_path().c_str(), W_OK) != 0) {
        error = named + " stands in a folder that may not be written (add :ro to mount it read-only)";
        return nullptr;
    }
    struct stat st {};
    ::fstat(fd.get(), &st);
    VolumeLocation where;
    std::string problem = locateVolume(fd.get(), static_cast<uint64_t>(st.st_size), wanted.partition, where);
    if (!problem.empty()) {
        error = named + " cannot be mounted: " + problem;
        return nullptr;
    }
    auto drive = std::make_shared<ImageFs>(image, std::move(fd), where.offset, where.clusterBytes, wanted.readOnly);
    if (!wanted.readOnly) drive->removeLeftovers();
    problem = drive->load();
    if (!problem.empty()) {
        error = named + " is not a FAT volume that can be read (" + problem + ")";
        return nullptr;
    }
    error.clear();
    return drive;
}

}  // namespace dos
