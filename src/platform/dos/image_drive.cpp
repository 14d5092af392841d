// The image backend of the drives: the volume's tree read with mdir and mattrib, files read with
// mtype, every change made with mcopy, mmd, mrd, mdel or mren on a working copy of the image that
// replaces the image at the end of the DOS command. The tools see the image only through a
// descriptor of ours (/dev/fd/3 in the child), so the name can never be swapped under them.
#include "platform/dos/image_drive.h"

#include "platform/dos/devices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/messages.h"
#include "platform/dos/tool_runner.h"

// Reflinks and the search for holes where the system has them.
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

namespace fs = std::filesystem;

namespace dos {

namespace {

constexpr size_t SECTOR = 512;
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

// A FAT boot sector: a jump and the start of a BIOS parameter block (sector and cluster size,
// reserved sectors, one or two FATs). Whether its fields fit together is fatVolumeProblem's.
bool fatBootSector(const unsigned char* s) {
    if (s[0] != 0xEB && s[0] != 0xE9) return false;
    unsigned bytesPerSector = le16(s + 11);
    unsigned perCluster = s[13];
    if (bytesPerSector != 512 && bytesPerSector != 1024 && bytesPerSector != 2048 && bytesPerSector != 4096)
        return false;
    if (perCluster == 0 || (perCluster & (perCluster - 1)) != 0) return false;
    return le16(s + 14) != 0 && s[16] != 0 && s[16] <= 2;
}

// The largest cluster numbers of each kind of FAT: a FAT12 volume has fewer than 4085 clusters,
// a FAT16 one fewer than 65525, a FAT32 one at least that many (the tools tell the kinds apart
// by these counts alone, so a FAT32 layout with fewer clusters is read wrongly).
constexpr uint64_t FAT12_CLUSTERS = 4085;
constexpr uint64_t FAT16_CLUSTERS = 65525;
constexpr uint64_t FAT32_CLUSTERS = 0x0FFFFFF5;

// Why the BIOS parameter block of a boot sector does not describe a FAT volume (a few words
// for "its boot sector does not describe a FAT volume (...)"), or "" when it does; volumeBytes
// and clusterBytes then hold its sizes. Whether the volume fits where it lies is the caller's.
std::string fatVolumeProblem(const unsigned char* s, uint64_t& volumeBytes, uint64_t& clusterBytes) {
    const uint64_t bytesPerSector = le16(s + 11), perCluster = s[13], reserved = le16(s + 14), fats = s[16];
    const uint64_t rootEntries = le16(s + 17);
    uint64_t sectors = le16(s + 19);
    if (sectors == 0) sectors = le32(s + 32);
    if (sectors == 0) return "no size";
    volumeBytes = sectors * bytesPerSector;
    clusterBytes = perCluster * bytesPerSector;
    if (clusterBytes > 65536) return "clusters of more than 64 KB";
    const bool fat32Layout = le16(s + 22) == 0;
    const uint64_t fatSectors = fat32Layout ? le32(s + 36) : le16(s + 22);
    if (fatSectors == 0) return "a FAT of no size";
    if (fat32Layout && rootEntries != 0) return "FAT32 with a fixed root directory";
    if (!fat32Layout && rootEntries == 0) return "no root directory";
    const uint64_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const uint64_t dataStart = reserved + fats * fatSectors + rootSectors;
    const uint64_t clusters = dataStart < sectors ? (sectors - dataStart) / perCluster : 0;
    if (clusters == 0) return "no space for any data clusters";
    if (fat32Layout && clusters < FAT16_CLUSTERS)
        return "FAT32 with " + std::to_string(clusters) + " clusters, fewer than " + std::to_string(FAT16_CLUSTERS);
    if (!fat32Layout && clusters >= FAT16_CLUSTERS)
        return "FAT16 with " + std::to_string(clusters) + " clusters, more than " + std::to_string(FAT16_CLUSTERS - 1);
    if (clusters >= FAT32_CLUSTERS) return "more clusters than a FAT can number";
    const uint64_t entryBits = fat32Layout ? 32 : clusters < FAT12_CLUSTERS ? 12 : 16;
    if (fatSectors * bytesPerSector * 8 / entryBits < clusters + 2)
        return "a FAT too small for its " + std::to_string(clusters) + " clusters";
    if (fat32Layout) {
        const uint64_t rootCluster = le32(s + 44);
        if (rootCluster < 2 || rootCluster >= clusters + 2) return "a root directory outside the volume";
        // FAT mirroring off (bit 7) names the one FAT in use.
        if ((s[40] & 0x80) != 0 && (s[40] & 0x0Fu) >= fats) return "a FAT in use that it does not have";
    }
    return {};
}

std::string notFatVolume(const std::string& problem) {
    return "its boot sector does not describe a FAT volume (" + problem + ")";
}

bool fatPartitionType(unsigned type) {
    switch (type) {
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E:
    case 0x11:
    case 0x14:
    case 0x16:
    case 0x1B:
    case 0x1C:
    case 0x1E: return true;
    default: return false;
    }
}

bool extendedPartitionType(unsigned type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// A descriptor of ours numbered 10 or above, kept open for a change made later in the command.
Fd highCopy(int fd) { return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

// Every tool of the image drive (mtools, qemu-img, qemu-io) runs through the runner the front
// end chose (child processes natively): the given descriptors are 3, 4, 5, ... to the tool.
ToolResult runTool(std::vector<std::string> args, const std::vector<int>& descriptors, int outputFile = -1,
                   uint64_t outputLimit = UINT64_MAX) {
    return toolRunner().run(std::move(args), ToolFiles{descriptors, outputFile, outputLimit});
}

// `side` run beside `main` on a thread of its own where the tools are child processes (the page
// runs on one thread, and a runner handed in runs one command at a time): after `main` there, and
// where no thread can be started.
template <typename Main, typename Side>
void together(Main&& main, Side&& side) {
#ifndef __EMSCRIPTEN__
    if (&toolRunner() == &processToolRunner()) {
        std::thread beside;
        try {
            beside = std::thread(side);
        } catch (const std::system_error&) {}
        main();
        if (!beside.joinable()) return side();
        beside.join();
        return;
    }
#endif
    main();
    side();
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
    std::tm tm{};
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return false;
    if (std::sscanf(time.c_str(), "%2d:%2d", &tm.tm_hour, &tm.tm_min) != 2) return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    seconds = static_cast<int64_t>(std::mktime(&tm));
    return true;
}

// A reflink of the whole file, and the search for data and holes, where the system has them
// (-1 with EINVAL where it has not: then everything is taken for data).
int reflink(int from, int to) {
#ifdef FICLONE
    return ::ioctl(to, FICLONE, from);
#else
    (void)from, (void)to;
    errno = EINVAL;
    return -1;
#endif
}

off_t seekData(int fd, off_t from, bool hole) {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    return ::lseek(fd, from, hole ? SEEK_HOLE : SEEK_DATA);
#else
    (void)fd, (void)from, (void)hole;
    errno = EINVAL;
    return -1;
#endif
}

// Copies `length` bytes from `in` of one file to `out` of another: in the kernel where the file
// systems can copy between themselves, else through a buffer. 0 or an errno value (EIO when the
// source ends first).
int copyRange(int from, off_t in, int to, off_t out, uint64_t length) {
    const off_t end = in + static_cast<off_t>(length);
    // (Never a thread_local: a 64 KB static TLS block would not leave the small stacks of other
    // libraries' threads, such as the sound library's, room to start.)
    std::vector<char> block;
    while (in < end) {
        ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(end - in), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            if (block.empty()) block.resize(1 << 16);
            ssize_t r = ::pread(from, block.data(), std::min<off_t>(static_cast<off_t>(block.size()), end - in), in);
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
    return 0;
}

// Copies the image into the working copy: a reflink when the file system offers one, else the
// data only (holes stay holes).
int copyImage(int from, int to) {
    if (reflink(from, to) == 0) return 0;
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    if (::ftruncate(to, st.st_size) != 0) return errno;
    off_t end = st.st_size;
    off_t position = 0;
    while (position < end) {
        off_t data = seekData(from, position, false);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            data = position;            // no hole search here: copy everything
        }
        off_t hole = seekData(from, data, true);
        if (hole < 0) hole = end;
        if (int e = copyRange(from, data, to, data, static_cast<uint64_t>(hole - data)); e != 0) return e;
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

// ---- Disks in the container formats of emulators and virtual machines ----
// qemu-img and qemu-io read and write them; the volume itself is read and written by mtools on a
// raw mirror of the disk, and each command's changed blocks go back into a copy of the container
// (so its format, options, identity and untouched clusters stay), which then replaces it.

// The container format its first bytes name, as qemu names it; "" for a raw image or a
// fixed-size VHD (its footer at the end only), which mtools reads as it stands.
std::string containerFormat(int fd, uint64_t fileSize) {
    unsigned char head[SECTOR]{};
    if (fileSize < 32 || !readAt(fd, head, std::min<uint64_t>(fileSize, SECTOR), 0)) return {};
    if (std::memcmp(head, "QFI\xfb", 4) == 0) return "qcow2";
    if (fileSize >= 0x44 && le32(head + 0x40) == 0xBEDA107F) return "vdi";
    if (std::memcmp(head, "KDMV", 4) == 0 || std::memcmp(head, "# Disk DescriptorFile", 21) == 0) return "vmdk";
    if (std::memcmp(head, "conectix", 8) == 0) return "vpc";
    return {};
}

// The number after "key": in a tool's JSON output; false when there is none.
bool jsonNumber(const std::string& json, size_t from, const std::string& key, uint64_t& value) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return false;
    at = json.find_first_not_of(' ', at + key.size() + 3);
    if (at == std::string::npos || json[at] < '0' || json[at] > '9') return false;
    value = std::stoull(json.substr(at, 20));
    return true;
}

// Blocks of the mirror compared and written back at a time.
constexpr uint64_t MIRROR_BLOCK = 64 * 1024;
constexpr uint64_t LARGEST_WRITE = 16u << 20;  // one qemu-io write (it holds it in memory)
constexpr size_t WRITES_PER_RUN = 32;          // one qemu-io run (a descriptor for each)

struct ChangedRange {
    uint64_t offset = 0, length = 0;
    bool zero = true;  // all of it zero now
};

// The disk's bytes [offset, offset + length) as they were before the command, into the buffer.
using PriorBytes = std::function<bool(uint64_t offset, size_t length, unsigned char* into)>;

// Where `after` (a raw disk of `size` bytes) differs from what it was (`prior`), in whole blocks.
// Only the stretches where `after` holds data, or `before` does when it is a file (the disk as it
// was), are compared: elsewhere both read as zeros.
int changedRanges(int before, int after, uint64_t size, const PriorBytes& prior, std::vector<ChangedRange>& out) {
    std::vector<unsigned char> a(MIRROR_BLOCK), b(MIRROR_BLOCK);
    auto nextData = [size](int fd, uint64_t from) {
        if (fd < 0) return size;
        off_t d = seekData(fd, static_cast<off_t>(from), false);
        return d < 0 ? (errno == ENXIO ? size : from) : static_cast<uint64_t>(d);
    };
    for (uint64_t position = 0; position < size;) {
        uint64_t next = std::min(nextData(before, position), nextData(after, position)) / MIRROR_BLOCK * MIRROR_BLOCK;
        if (next >= size) break;
        next = std::max(next, position);
        const size_t length = static_cast<size_t>(std::min(MIRROR_BLOCK, size - next));
        if (!prior(next, length, a.data()) || !readAt(after, b.data(), length, next)) return EIO;
        if (std::memcmp(a.data(), b.data(), length) != 0) {
            const bool zero =
                std::all_of(b.begin(), b.begin() + static_cast<long>(length), [](unsigned char c) { return c == 0; });
            if (!out.empty() && out.back().offset + out.back().length == next && out.back().zero == zero &&
                out.back().length + length <= LARGEST_WRITE)
                out.back().length += length;
            else
                out.push_back({next, length, zero});
        }
        position = next + length;
    }
    return 0;
}

// A stretch of the disk as qemu-img map places it in the container.
struct Extent {
    uint64_t start = 0, length = 0;
    bool data = false;    // its bytes lie in the container at `host`; else it reads as zeros
    bool placed = false;  // qemu-img map gave where (a compressed cluster has no place of its own)
    uint64_t host = 0;
};

// The extents of qemu-img map's JSON output, in order and covering the disk; false when it
// cannot be read so.
bool parseMap(const std::string& json, uint64_t diskSize, std::vector<Extent>& out) {
    out.clear();
    uint64_t end = 0;
    for (size_t at = json.find('{'); at != std::string::npos; at = json.find('{', at + 1)) {
        const size_t close = json.find('}', at);
        if (close == std::string::npos) return false;
        const std::string entry = json.substr(at, close - at);
        Extent e;
        if (!jsonNumber(entry, 0, "start", e.start) || !jsonNumber(entry, 0, "length", e.length) || e.start != end)
            return false;
        e.data = entry.find("\"data\": true") != std::string::npos && entry.find("\"zero\": true") == std::string::npos;
        e.placed = jsonNumber(entry, 0, "offset", e.host);
        end = e.start + e.length;
        if (e.length != 0) out.push_back(e);
    }
    return end == diskSize;
}

class ContainerDisk {
public:
    ContainerDisk(fs::path file, Fd locked, std::string format)
        : file_(std::move(file)), fd_(std::move(locked)), format_(std::move(format)) {}

    // Checks the container and makes the raw mirror the tools work on: "" or why it cannot be mounted.
    std::string open(bool readOnly, Fd& mirror) {
        struct stat st {};
        ::fstat(fd_.get(), &st);
        unsigned char head[32]{};
        descriptor_ = readAt(fd_.get(), head, sizeof head, 0) && std::memcmp(head, "# Disk", 6) == 0;
        // The check and the map (which only read it) run beside the look at what it is, and
        // are heard after it.
        ToolResult info, check, map;
        together(
            [&] {
                info = qemu({"qemu-img", "info", "--output=json", "-f", format_, source()});
            },
            [&] {
                if (hasCheck()) check = qemu({"qemu-img", "check", "-f", format_, source()});
                map = qemu({"qemu-img", "map", "--output=json", "-f", format_, source()});
            });
        if (info.status != 0) return "it is " + kind() + " that qemu-img cannot open (" + detail(info.output) + ")";
        const std::string& json = info.output;
        if (json.find("\"backing-filename\"") != std::string::npos)
            return "it has a backing file (only a disk that stands alone can be mounted)";
        if (json.find("\"snapshots\"") != std::string::npos)
            return "it holds snapshots (only a disk without snapshots can be mounted)";
        if (json.find("\"encrypted\": true") != std::string::npos) return "it is encrypted";
        if (!jsonNumber(json, 0, "virtual-size", virtualSize_) || virtualSize_ == 0) return "it has no size";
        if (virtualSize_ > LARGEST_FAT_VOLUME + 64 * SECTOR) return "it is larger than the largest FAT volume (2 TiB)";
        if (descriptor_ && !readOnly)
            return "it keeps its data in a separate extent file, which can be mounted read-only only (add :ro)";
        // A qcow2 disk may keep its data in a file of its own, where the map's places lie.
        separateData_ = descriptor_ || json.find("\"data-file\"") != std::string::npos;
        if (std::string damage = damaged(static_cast<uint64_t>(st.st_size), check, map); !damage.empty()) return damage;
        mirror = readOnly ? anonymousFile() : folderFile();
        if (!mirror || ::ftruncate(mirror.get(), static_cast<off_t>(virtualSize_)) != 0)
            return "no room for its working disk";
        // Where the map places every block that holds data, those blocks are copied from the
        // container as they stand; else qemu-img converts the disk.
        if (mapped_) {
            for (const Extent& e : map_)
                if (e.data && copyRange(fd_.get(), static_cast<off_t>(e.host), mirror.get(),
                                        static_cast<off_t>(e.start), e.length) != 0)
                    return "it is " + kind() + " that cannot be read";
            return {};
        }
        ToolResult raw =
            qemu({"qemu-img", "convert", "-n", "--target-is-zero", "-f", format_, "-O", "raw", source(), "/dev/fd/4"},
                 {mirror.get()});
        if (raw.status != 0) return "it is " + kind() + " that qemu-img cannot read (" + detail(raw.output) + ")";
        return {};
    }

    // Whether the container's map places every block that holds data (read again after a
    // write-back, when asked): then the mirror is compared with, and put back from, the
    // container itself, and a command needs no copy of the mirror.
    bool mapped() {
        if (!mapFresh_) {
            mapFresh_ = true;
            ToolResult map = qemu({"qemu-img", "map", "--output=json", "-f", format_, source()});
            mapped_ = map.status == 0 && placedMap(map.output);
        }
        return mapped_;
    }

    // Writes the blocks in which the mirror `after` differs from the disk as it was (`before`, or
    // the container itself when that is -1) into a copy of the container, checks the copy,
    // flushes it and renames it over the container: 0 or an errno value.
    int writeBack(int before, int after) {
        std::vector<ChangedRange> ranges;
        if (int e = changedRanges(before, after, virtualSize_, prior(before), ranges); e != 0) return e;
        if (ranges.empty()) return 0;
        const fs::path folder = file_.parent_path();
        std::string pattern =
            (folder / ("." + file_.filename().string() + std::string(WORK_INFIX) + "XXXXXX")).string();
        Fd copy(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!copy) return errno;
        struct stat st {};
        int e = ::fstat(fd_.get(), &st) == 0 ? 0 : errno;
        if (e == 0) e = copyImage(fd_.get(), copy.get());
        if (e == 0 && ::fchmod(copy.get(), st.st_mode & 07777) != 0) e = errno;
        if (e == 0 && ::flock(copy.get(), LOCK_EX | LOCK_NB) != 0) e = errno;
        for (size_t first = 0; e == 0 && first < ranges.size(); first += WRITES_PER_RUN)
            e = writeRanges(copy.get(), after, ranges, first);
        // qemu-io leaves the flush to us (it would flush at its end): the copy is flushed once,
        // beside its check.
        if (e == 0) {
            int flushed = 0;
            together([&] { e = checked(copy.get()) ? 0 : EIO; },
                     [&] { flushed = ::fsync(copy.get()) == 0 ? 0 : errno; });
            if (e == 0) e = flushed;
        }
        if (e == 0 && ::rename(pattern.c_str(), file_.c_str()) != 0) e = errno;
        if (e != 0) {
            ::unlink(pattern.c_str());
            return e == EDQUOT ? ENOSPC : e;
        }
        syncFolder(folder);
        fd_ = std::move(copy);
        mapFresh_ = false;  // the blocks written have places of their own now
        return 0;
    }

    // Puts the blocks in which the mirror differs from the container back as the container
    // holds them (holes where they read as zeros), so that the mirror is its disk again: 0 or
    // an errno value. Only for a mapped() container.
    int restore(int mirror) {
        std::vector<ChangedRange> ranges;
        const PriorBytes held = prior(-1);
        if (int e = changedRanges(-1, mirror, virtualSize_, held, ranges); e != 0) return e;
        std::vector<unsigned char> block(MIRROR_BLOCK);
        for (const ChangedRange& r : ranges)
            for (uint64_t at = r.offset; at < r.offset + r.length; at += MIRROR_BLOCK) {
                const size_t length = static_cast<size_t>(std::min(MIRROR_BLOCK, r.offset + r.length - at));
                if (!held(at, length, block.data())) return EIO;
                if (std::all_of(block.begin(), block.begin() + static_cast<long>(length),
                                [](unsigned char c) { return c == 0; }) &&
                    punchHole(mirror, at, length) == 0)
                    continue;
                for (size_t done = 0; done < length;) {
                    ssize_t w = ::pwrite(mirror, block.data() + done, length - done, static_cast<off_t>(at + done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return w < 0 ? errno : EIO;
                    done += static_cast<size_t>(w);
                }
            }
        return 0;
    }

    // An unnamed file in the container's folder: the working disks leave nothing however the run ends.
    Fd folderFile() const {
        int fd = ::open(file_.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        return fd >= 0 ? Fd(fd) : anonymousFile();
    }

private:
    // "a qcow2 disk", "a dynamic VHD": the container as the messages name it.
    std::string kind() const {
        if (format_ == "vpc") return "a dynamic VHD";
        if (format_ == "qcow2") return "a qcow2 disk";
        return std::string("a ") + (format_ == "vdi" ? "VDI" : "VMDK") + " disk";
    }

    // What a qemu tool said, without its name and the descriptor it was given for the file.
    static std::string detail(const std::string& output) {
        std::string line = firstLine(output);
        for (const std::string prefix : {"qemu-img: ", "qemu-io: ", "Could not open '/dev/fd/3': "})
            if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
        return line;
    }

    // The container as the tools name it: our descriptor, but a VMDK descriptor by its name, so
    // that qemu finds its extent beside it.
    std::string source() const { return descriptor_ ? file_.string() : std::string("/dev/fd/3"); }

    ToolResult qemu(std::vector<std::string> args, std::vector<int> more = {}) const {
        more.insert(more.begin(), fd_.get());
        return runTool(std::move(args), more);
    }

    // qemu-img has a check for qcow2, VDI and VMDK; for a VHD it has none (it answers 63).
    bool hasCheck() const { return format_ != "vpc"; }

    // The map kept when it places every block that holds data in the container itself.
    bool placedMap(const std::string& json) {
        if (separateData_ || !parseMap(json, virtualSize_, map_)) return false;
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) return false;
        for (const Extent& e : map_)
            if (e.data && (!e.placed || e.host + e.length > static_cast<uint64_t>(st.st_size))) return false;
        return true;
    }

    // The disk as the container holds it: from the file where the map places it, zeros elsewhere
    // (the mirror `before` instead, when it is one).
    PriorBytes prior(int before) const {
        if (before >= 0)
            return [before](uint64_t offset, size_t length, unsigned char* into) {
                return readAt(before, into, length, offset);
            };
        return [this](uint64_t offset, size_t length, unsigned char* into) {
            auto it = std::upper_bound(map_.begin(), map_.end(), offset,
                                       [](uint64_t at, const Extent& e) { return at < e.start; });
            if (it == map_.begin()) return false;
            for (--it; length > 0; ++it) {
                if (it == map_.end()) return false;
                const uint64_t within = offset - it->start;
                const size_t n = static_cast<size_t>(std::min<uint64_t>(length, it->length - within));
                if (it->data) {
                    if (!readAt(fd_.get(), into, n, it->host + within)) return false;
                } else {
                    std::memset(into, 0, n);
                }
                offset += n, into += n, length -= n;
            }
            return true;
        };
    }

    // A stretch of the mirror made a hole again: 0 or an errno value (the page has no fallocate:
    // zeros are written there instead).
    static int punchHole(int fd, uint64_t offset, uint64_t length) {
#if defined(FALLOC_FL_PUNCH_HOLE) && defined(FALLOC_FL_KEEP_SIZE) && !defined(__EMSCRIPTEN__)
        return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                           static_cast<off_t>(length)) == 0
                   ? 0
                   : errno;
#else
        (void)fd, (void)offset, (void)length;
        return EOPNOTSUPP;
#endif
    }

    // "" when the container is sound: qemu-img check (`check`) finds no damage, and no block of
    // its map (`map`) lies past the end of the file (a truncated VDI passes the check, and a VHD
    // has none). The map is kept for the mirror.
    std::string damaged(uint64_t fileSize, const ToolResult& check, const ToolResult& map) {
        // 3: leaked clusters only, harmless; 63: the format has no check after all.
        if (hasCheck() && check.status != 0 && check.status != 3 && check.status != 63)
            return "it is a damaged " + kind().substr(kind().find(' ') + 1) +
                   " (qemu-img check: " + detail(check.output) + ")";
        mapFresh_ = true;
        // qcow2's own check already finds a cluster past the end of the file.
        const bool checkedMap = !descriptor_ && format_ != "qcow2";
        if (map.status != 0) {
            if (!checkedMap) return {};
            return "it is a damaged " + kind().substr(kind().find(' ') + 1) + " (" + detail(map.output) + ")";
        }
        for (size_t line = 0; checkedMap && line < map.output.size();) {
            size_t end = map.output.find('\n', line);
            if (end == std::string::npos) end = map.output.size();
            const std::string entry = map.output.substr(line, end - line);
            uint64_t offset = 0, length = 0;
            if (jsonNumber(entry, 0, "offset", offset) && jsonNumber(entry, 0, "length", length) &&
                offset + length > fileSize)
                return "it is a damaged " + kind().substr(kind().find(' ') + 1) +
                       " (its block map points past the end of the file)";
            line = end + 1;
        }
        mapped_ = placedMap(map.output);
        return {};
    }

    bool checked(int copy) const {
        if (!hasCheck()) return true;
        ToolResult check = runTool({"qemu-img", "check", "-f", format_, "/dev/fd/3"}, {copy});
        return check.status == 0 || check.status == 3 || check.status == 63;
    }

    // Up to WRITES_PER_RUN of the ranges from `first` on, written by one qemu-io run: each from
    // a file of its own bytes, or as zeros.
    int writeRanges(int copy, int after, const std::vector<ChangedRange>& ranges, size_t first) const {
        std::vector<std::string> args = {"qemu-io", "-t", "unsafe", "-f", format_};
        std::vector<Fd> sources;
        std::vector<int> descriptors = {copy};
        for (size_t i = first; i < ranges.size() && i < first + WRITES_PER_RUN; ++i) {
            const ChangedRange& r = ranges[i];
            const std::string where = std::to_string(r.offset) + " " + std::to_string(r.length);
            if (r.zero) {
                args.insert(args.end(), {"-c", "write -q -z " + where});
                continue;
            }
            Fd data = anonymousFile();
            if (!data) return errno;
            if (int e = copyRange(after, static_cast<off_t>(r.offset), data.get(), 0, r.length); e != 0) return e;
            args.insert(args.end(),
                        {"-c", "write -q -s /dev/fd/" + std::to_string(3 + descriptors.size()) + " " + where});
            descriptors.push_back(data.get());
            sources.push_back(std::move(data));
        }
        args.push_back("/dev/fd/3");
        ToolResult r = runTool(std::move(args), descriptors);
        return r.status == 0 ? 0 : toolError(r);
    }

    fs::path file_;
    Fd fd_;  // the container, open and locked
    std::string format_;
    bool descriptor_ = false;    // a VMDK descriptor with its data in an extent file beside it
    bool separateData_ = false;  // its data in another file (the map's places are that file's)
    uint64_t virtualSize_ = 0;
    std::vector<Extent> map_;  // where its blocks lie, when mapped_
    bool mapped_ = false;      // map_ places every block that holds data in the container itself
    bool mapFresh_ = false;    // map_ and mapped_ are the container's as it stands
};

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
    const Components& directory() const { return dir_; }
    bool of(const ImageFs& drive) const { return &owner_ == &drive; }

private:
    ImageFs& owner_;
    Components dir_;
    Fd file_;
};

class ImageFs : public DriveBackend {
public:
    // `locked` is the image, or the raw mirror of a container's disk (which then holds the lock).
    ImageFs(fs::path image, Fd locked, uint64_t offset, uint64_t clusterBytes, bool readOnly,
            std::unique_ptr<ContainerDisk> container = nullptr)
        : image_(std::move(image)),
          image_fd_(std::move(locked)),
          offset_(offset),
          cluster_(clusterBytes),
          readOnly_(readOnly),
          container_(std::move(container)) {
        static uint64_t nextDevice = 1;
        device_ = (uint64_t{0xD15C} << 32) | nextDevice++;
    }

    ~ImageFs() override { dropWork(false); }

    // Reads the tree; "" or what the tools said.
    std::string load() {
        if (loaded_) return {};
        // An image whose tree cannot be read stays so: it is not read again at every look.
        if (!unreadable_.empty() && !work_) return unreadable_;
        std::string problem = readTree();
        if (!problem.empty() && !work_) unreadable_ = problem;
        return problem;
    }

    std::string readTree() {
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
        struct stat st {};
        if (::fstat(work_.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != workSize_) e = EIO;
        if (container_) {
            if (e == 0) e = container_->writeBack(inPlace_ ? -1 : image_fd_.get(), work_.get());
        } else {
            if (e == 0 && ::fsync(work_.get()) != 0) e = errno;
            if (e == 0 && ::rename(workPath_.c_str(), image_.c_str()) != 0) e = errno;
        }
        if (e != 0) {
            discardWork();
            return e == ENOSPC || e == EDQUOT ? std::string(messages::INSUFFICIENT_SPACE) : "Write error";
        }
        if (!container_) syncFolder(image_.parent_path());
        // The working copy is the image now (or the container's mirror), and holds its lock.
        image_fd_ = std::move(work_);
        inPlace_ = false;
        workPath_.clear();
        changes_.clear();
        return {};
    }

    // The files of one directory copied by one mcopy run. Where that run fails (the volume
    // fills), the working copy goes back to before it and the files are copied one by one, so
    // that those before the one that did not fit stay.
    void commitAll(std::vector<PendingFile>& files) override {
        if (files.size() < 2 || files.size() > BATCH_FILES || readOnly_ || !batchable(files) || beginWork() != 0)
            return DriveBackend::commitAll(files);
        if (copyTogether(files) == 0) {
            for (auto& f : files) f.result = 0;
            return;
        }
        loaded_ = false;
        if (!replayChanges()) {
            failed_ = true;
            for (auto& f : files) f.result = EIO;
            return;
        }
        DriveBackend::commitAll(files);
    }

    // Writes the new file's data into the directory under that name, replacing a file of that name.
    int putFile(const Components& dir, const std::string& name, int data, mode_t mode, const struct timespec* times) {
        if (times) ::futimens(data, times);
        Components path = child(dir, name);
        if (const ImageEntry* e = entry(path); e && e->entry.directory) return EISDIR;
        int e = change({"mcopy", "-o", "-m"}, "/dev/fd/4", path, {}, data);
        if (e == 0 && (mode & 0222) == 0 && (e = change({"mattrib", "+r"}, {}, path)) != 0) {
            // The file lands whole, attributes and all, or not at all.
            if (!changes_.empty()) changes_.pop_back();
            if (!replayChanges()) failed_ = true;
        }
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
        auto there = std::find_if(entries.begin(), entries.end(), [&](const ImageEntry& e) {
            return equalsIgnoreCase(e.entry.hostName, made.hostName);
        });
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
    // The most files one mcopy run takes (each is a descriptor of the tool's).
    static constexpr size_t BATCH_FILES = 200;

    // Files of ours, all for the same directory, under names that differ and name no directory.
    bool batchable(const std::vector<PendingFile>& files) {
        auto* first = dynamic_cast<ImageNewFile*>(files.front().file.get());
        if (!first || !first->of(*this)) return false;
        std::vector<std::string> names;
        for (const auto& f : files) {
            auto* mine = dynamic_cast<ImageNewFile*>(f.file.get());
            if (!mine || !mine->of(*this) || mine->directory() != first->directory()) return false;
            const ImageEntry* there = entry(child(first->directory(), f.name));
            if (there && there->entry.directory) return false;
            names.push_back(upperCase(f.name));
        }
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) == names.end();
    }

    // One mcopy run for all the files: each named in a private folder by a link to the
    // descriptor the tool gets it as (mcopy names a copy after its source). 0 or an errno value.
    int copyTogether(std::vector<PendingFile>& files) {
        const Components dir = dynamic_cast<ImageNewFile*>(files.front().file.get())->directory();
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/torv2util-names-XXXXXX";
        if (!::mkdtemp(folder.data())) return errno;
        std::vector<std::string> args = {"mcopy", "-o", "-m", "-i", imageArgument()}, links;
        std::vector<int> data;
        int e = 0;
        for (size_t i = 0; i < files.size() && e == 0; ++i) {
            if (files[i].hasTimes) ::futimens(files[i].file->fd(), files[i].times);
            links.push_back(folder + "/" + upperCase(files[i].name));
            if (::symlink(("/dev/fd/" + std::to_string(4 + i)).c_str(), links.back().c_str()) != 0) e = errno;
            args.push_back(links.back());
            data.push_back(files[i].file->fd());
        }
        args.push_back(toolPath(dir) + (dir.empty() ? "" : "/"));
        if (e == 0) e = runChange(args, data);
        for (const auto& l : links) ::unlink(l.c_str());
        ::rmdir(folder.c_str());
        std::vector<std::string> locked = {"mattrib", "+r", "-i", imageArgument()};
        for (const auto& f : files)
            if ((f.mode & 0222) == 0) locked.push_back(toolPath(child(dir, f.name)));
        if (e == 0 && locked.size() > 4) e = runChange(locked, -1);
        if (e != 0) return e;
        noteBatch(files, dir, locked);
        return 0;
    }

    // The batch as the command's changes (one copy each, as replayChanges would make them
    // again) and in the tree kept.
    void noteBatch(const std::vector<PendingFile>& files, const Components& dir, std::vector<std::string>& locked) {
        for (const auto& f : files) {
            const Components path = child(dir, f.name);
            changes_.push_back(
                {{"mcopy", "-o", "-m", "-i", imageArgument(), "/dev/fd/4", toolPath(path)}, highCopy(f.file->fd())});
            struct stat st {};
            if (::fstat(f.file->fd(), &st) != 0) {
                loaded_ = false;
                continue;
            }
            DirEntry d;
            d.hostName = d.dosName = upperCase(f.name);
            d.size = static_cast<uint64_t>(st.st_size);
            d.modified = static_cast<int64_t>(st.st_mtime);
            d.readOnly = (f.mode & 0222) == 0;
            noteEntry(dir, d, d.size);
        }
        if (locked.size() > 4) changes_.push_back({std::move(locked), Fd()});
    }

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
        std::vector<int> descriptors = {currentImage()};
        if (extra >= 0) descriptors.push_back(extra);
        return runTool(std::move(args), descriptors, output, outputLimit);
    }

    // A change made on the working copy: the tool and its options, a source (mcopy's), the
    // entry it changes, a second name (mren's). 0 or an errno value. A change that fails leaves
    // the working copy as the changes before it made it (the tools may have half made it, or
    // removed the file a copy was to replace), and the command goes on from there.
    int change(std::vector<std::string> args, const std::string& source, const Components& path,
               const std::string& second = {}, int extra = -1) {
        if (readOnly_) return EROFS;
        if (int e = beginWork(); e != 0) return e;
        args.insert(args.begin() + 1, {"-i", imageArgument()});
        if (!source.empty()) args.push_back(source);
        args.push_back(toolPath(path));
        if (!second.empty()) args.push_back(second);
        int e = runChange(args, extra);
        if (e != 0) {
            loaded_ = false;
            if (!replayChanges()) failed_ = true;
            return e;
        }
        changes_.push_back({std::move(args), extra >= 0 ? highCopy(extra) : Fd()});
        if (cluster_ == 0) loaded_ = false;  // no cluster size to keep the free space by: read it all again
        return 0;
    }

    // One tool run on the working copy: 0 or an errno value. A change never alters the image's
    // size: a volume whose tools write past the image's end has changed behind our back.
    int runChange(const std::vector<std::string>& args, int extra) {
        return runChange(args, extra >= 0 ? std::vector<int>{extra} : std::vector<int>{});
    }
    int runChange(const std::vector<std::string>& args, const std::vector<int>& data) {
        std::vector<int> descriptors = {work_.get()};
        descriptors.insert(descriptors.end(), data.begin(), data.end());
        int e = toolError(runTool(args, descriptors));
        struct stat st {};
        if (e == 0 && (::fstat(work_.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != workSize_)) e = EIO;
        return e;
    }

    // Makes the working copy anew from the image and runs the command's changes that worked
    // again (each gets the same data), so that it is as it was before the change that failed.
    bool replayChanges() {
        std::vector<Change> done = std::move(changes_);
        dropWork();
        if (done.empty()) return true;
        if (beginWork() != 0) return false;
        for (const Change& c : done)
            if (runChange(c.args, c.data ? c.data.get() : -1) != 0) return false;
        changes_ = std::move(done);
        return true;
    }

    int beginWork() {
        if (work_) return 0;
        if (container_) return beginMirrorWork();
        const fs::path folder = image_.parent_path();
        std::string pattern =
            (folder / ("." + image_.filename().string() + std::string(WORK_INFIX) + "XXXXXX")).string();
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
        workSize_ = static_cast<uint64_t>(st.st_size);
        return 0;
    }

    // A container's working disk: the mirror itself when the container's map tells what it
    // held (a failed command's blocks are put back from the container), else an unnamed copy of
    // the mirror beside the container.
    int beginMirrorWork() {
        struct stat st {};
        if (::fstat(image_fd_.get(), &st) != 0) return errno;
        if (container_->mapped()) {
            work_ = highCopy(image_fd_.get());
            if (!work_) return errno;
            inPlace_ = true;
        } else {
            Fd work = container_->folderFile();
            int e = work ? copyImage(image_fd_.get(), work.get()) : errno;
            if (e != 0) return e == EDQUOT ? ENOSPC : e;
            work_ = std::move(work);
            inPlace_ = false;
        }
        workSize_ = static_cast<uint64_t>(st.st_size);
        return 0;
    }

    // The working copy removed; what the command changed is forgotten with it (and, in a
    // container's mirror, put back as the container holds it, unless the drive goes).
    void dropWork(bool restore = true) {
        if (!work_) return;
        if (!workPath_.empty()) ::unlink(workPath_.c_str());
        // A mirror that cannot be put back is given up: the drive's tools then fail.
        if (inPlace_ && restore && container_->restore(work_.get()) != 0) image_fd_.reset();
        work_.reset();
        inPlace_ = false;
        workPath_.clear();
        changes_.clear();
    }

    void discardWork() {
        dropWork();
        failed_ = false;
        loaded_ = false;
    }

    // A change of the command that worked: the tool's arguments and its data (descriptor 4).
    struct Change {
        std::vector<std::string> args;
        Fd data;
    };

    fs::path image_;
    Fd image_fd_;  // the image, open and locked
    uint64_t offset_;
    uint64_t cluster_;
    bool readOnly_;
    uint64_t device_ = 0;
    Fd work_;               // the working copy while a command writes
    bool inPlace_ = false;  // work_ is the container's mirror itself
    std::string workPath_;
    uint64_t workSize_ = 0;                     // the image's size, which the working copy keeps
    std::vector<Change> changes_;               // what the command has changed in the working copy
    std::unique_ptr<ContainerDisk> container_;  // the container whose disk image_fd_ mirrors, if any
    std::string unreadable_;                    // why the image's tree could not be read, once it could not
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

namespace {

struct PartitionEntry {
    int number;  // 1-4 in the MBR, 5 on for the logical drives, numbered as Linux numbers them
    unsigned type;
    uint64_t start, length;  // in bytes from the disk's start
};

// The most logical drives followed down an extended partition's chain (a chain that runs in a
// circle stops there).
constexpr int MOST_LOGICAL_DRIVES = HIGHEST_PARTITION - 4;

// Partition n of an MBR disk: where its FAT volume lies, or why it cannot be mounted.
std::string checkPartition(int fd, const PartitionEntry& e, uint64_t diskBytes, VolumeLocation& out) {
    const std::string named = "partition " + std::to_string(e.number);
    if (e.type == 0 || e.length == 0) return "it has no " + named;
    if (extendedPartitionType(e.type))
        return named + " is an extended partition (its logical drives are numbered from 5)";
    if (e.start + e.length > diskBytes)
        return named + " is cut short (" + std::to_string(diskBytes) + " of " + std::to_string(e.start + e.length) +
               " bytes)";
    unsigned char boot[SECTOR];
    if (!readAt(fd, boot, SECTOR, e.start) || !fatBootSector(boot)) return named + " holds no FAT volume";
    uint64_t bytes = 0;
    if (std::string problem = fatVolumeProblem(boot, bytes, out.clusterBytes); !problem.empty())
        return named + ": " + notFatVolume(problem);
    // Some formatters count a sector past the partition's end; none past the disk's.
    if (bytes > e.length + SECTOR || e.start + bytes > diskBytes)
        return named + " holds a FAT volume larger than the partition";
    out.offset = e.start;
    return {};
}

// The logical drives of the extended partition that starts at `extended`: each link of its chain
// a sector with the drive (placed from that sector) and the next link (placed from `extended`).
void addLogicalDrives(int fd, uint64_t extended, uint64_t extendedLength, uint64_t diskBytes,
                      std::vector<PartitionEntry>& out) {
    uint64_t link = extended;
    for (int links = 0; links < MOST_LOGICAL_DRIVES; ++links) {
        unsigned char sector[SECTOR];
        if (link + SECTOR > diskBytes || link + SECTOR > extended + extendedLength ||
            !readAt(fd, sector, SECTOR, link) || sector[510] != 0x55 || sector[511] != 0xAA)
            return;
        const unsigned char* drive = sector + 446;
        const unsigned char* next = sector + 462;
        if (drive[4] != 0 && le32(drive + 12) != 0 && !extendedPartitionType(drive[4]))
            out.push_back(
                {0, drive[4], link + uint64_t{le32(drive + 8)} * SECTOR, uint64_t{le32(drive + 12)} * SECTOR});
        const uint64_t following = extended + uint64_t{le32(next + 8)} * SECTOR;
        // Each link lies after the one before, so that a chain in a circle ends.
        if (!extendedPartitionType(next[4]) || following <= link) return;
        link = following;
    }
}

// An MBR disk: partition `partition`, or the first FAT partition (primary, then logical) when it is 0.
std::string locatePartition(int fd, const unsigned char* mbr, uint64_t diskBytes, int partition, VolumeLocation& out) {
    std::vector<PartitionEntry> entries;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* p = mbr + 446 + 16 * i;
        if (p[4] == 0xEE) return "it has a GPT partition table (only MBR partitions can be mounted)";
        entries.push_back({i + 1, p[4], uint64_t{le32(p + 8)} * SECTOR, uint64_t{le32(p + 12)} * SECTOR});
    }
    for (int i = 0; i < 4; ++i)
        if (extendedPartitionType(entries[i].type) && entries[i].length != 0)
            addLogicalDrives(fd, entries[i].start, entries[i].length, diskBytes, entries);
    // Numbered in the order found, as Linux numbers them.
    for (size_t i = 4, number = 5; i < entries.size(); ++i) entries[i].number = static_cast<int>(number++);
    if (partition != 0) {
        for (const PartitionEntry& e : entries)
            if (e.number == partition) return checkPartition(fd, e, diskBytes, out);
        return "it has no partition " + std::to_string(partition);
    }
    bool extended = false;
    std::string firstProblem;
    for (const PartitionEntry& e : entries) {
        if (fatPartitionType(e.type)) {
            std::string problem = checkPartition(fd, e, diskBytes, out);
            if (problem.empty()) return {};
            if (firstProblem.empty()) firstProblem = problem;
        }
        extended = extended || extendedPartitionType(e.type);
    }
    out.offset = 0;
    if (!firstProblem.empty()) return firstProblem;
    return extended ? "it holds no FAT volume (nor does its extended partition hold a FAT logical drive)"
                    : "it holds no FAT volume";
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
    if (diskBytes > LARGEST_FAT_VOLUME + 64 * SECTOR) return "it is larger than the largest FAT volume (2 TiB)";
    out.diskBytes = diskBytes;
    if (fatBootSector(sector)) {
        if (partition != 0) return "it holds no partition table (drop the :" + std::to_string(partition) + ")";
        uint64_t volumeBytes = 0;
        if (std::string problem = fatVolumeProblem(sector, volumeBytes, out.clusterBytes); !problem.empty())
            return notFatVolume(problem);
        if (volumeBytes > diskBytes)
            return "it is truncated (" + std::to_string(diskBytes) + " of " + std::to_string(volumeBytes) + " bytes)";
        return {};
    }
    if (sector[510] != 0x55 || sector[511] != 0xAA) {
        if (partition != 0) return "it holds no partition table (drop the :" + std::to_string(partition) + ")";
        return {};  // no BIOS parameter block: left to mtools (early floppies go by their media byte)
    }
    return locatePartition(fd, sector, diskBytes, partition, out);
}

// The image itself, open and locked: a writer alone, readers together. The lock is taken on
// what the name leads to at that moment, checked again after locking. Invalid with the problem
// in error when it cannot be.
static Fd lockImage(const fs::path& image, bool readOnly, const std::string& named, std::string& error) {
    Fd fd;
    for (int attempt = 0; attempt < 5; ++attempt) {
        fd.reset(::open(image.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY));
        if (!fd) {
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                error = named + " may not be written (add :ro to mount it read-only)";
            else
                error = named + " cannot be opened: " + std::error_code(errno, std::generic_category()).message();
            return Fd();
        }
        if (::flock(fd.get(), (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            error = named + " is in use (by another program, or mounted twice)";
            return Fd();
        }
        struct stat mine {
        }, there{};
        if (::fstat(fd.get(), &mine) == 0 && ::stat(image.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
            mine.st_dev == there.st_dev)
            return fd;
        fd.reset();
    }
    error = named + " keeps changing";
    return Fd();
}

std::shared_ptr<DriveBackend> openImageDrive(const ImageName& wanted, std::string& error) {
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
    if (!wanted.readOnly &&
        (fs::status(image, ec).permissions() & fs::perms::all &
         (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none) {
        error = named + " may not be written (add :ro to mount it read-only)";
        return nullptr;
    }
    Fd fd = lockImage(image, wanted.readOnly, named, error);
    if (!fd) return nullptr;
    if (!wanted.readOnly && ::access(image.parent_path().c_str(), W_OK) != 0) {
        error = named + " stands in a folder that may not be written (add :ro to mount it read-only)";
        return nullptr;
    }
    struct stat st {};
    ::fstat(fd.get(), &st);
    // A container's disk is read through a raw mirror of it; the container keeps the lock.
    std::unique_ptr<ContainerDisk> container;
    if (std::string format = containerFormat(fd.get(), static_cast<uint64_t>(st.st_size)); !format.empty()) {
        container = std::make_unique<ContainerDisk>(image, std::move(fd), format);
        if (std::string problem = container->open(wanted.readOnly, fd); !problem.empty()) {
            error = named + " cannot be mounted: " + problem;
            return nullptr;
        }
        ::fstat(fd.get(), &st);
    }
    VolumeLocation where;
    std::string problem = locateVolume(fd.get(), static_cast<uint64_t>(st.st_size), wanted.partition, where);
    if (!problem.empty()) {
        error = named + " cannot be mounted: " + problem;
        return nullptr;
    }
    auto drive = std::make_shared<ImageFs>(image, std::move(fd), where.offset, where.clusterBytes, wanted.readOnly,
                                           std::move(container));
    if (!wanted.readOnly) drive->removeLeftovers();
    // A volume whose boot sector has been checked is read when it is first used, so that a start
    // that touches none of its files runs no tool; one without a BIOS parameter block (an early
    // floppy) only mtools can tell from noise, so it is read now.
    problem = where.clusterBytes != 0 ? std::string() : drive->load();
    if (!problem.empty()) {
        error = named + " is not a FAT volume that can be read (" + problem + ")";
        return nullptr;
    }
    error.clear();
    return drive;
}

}  // namespace dos
