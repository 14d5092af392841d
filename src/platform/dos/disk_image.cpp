// Disk images through mtools: minfo and mdir check the image, mcopy copies its tree out.
// The tools are started directly with an argument vector (never through a shell), with
// their standard input on /dev/null and their output captured, and they only ever see a
// private copy of the image.
#include "platform/dos/disk_image.h"

#include "platform/dos/host_fs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace dos {

namespace {

constexpr size_t BOOT_SECTOR_SIZE = 512;
constexpr size_t TOOL_OUTPUT_LIMIT = 256 * 1024;
constexpr size_t MESSAGE_DETAIL_LIMIT = 100;

struct ToolResult {
    int status = -1;  // the exit status, -1 when the tool could not be started or was killed
    std::string output;  // standard output and error together
};

// Runs an mtools command. MTOOLS_SKIP_CHECK lets images with odd geometry through;
// MTOOLSRC=/dev/null keeps a user's drive definitions out of it.
ToolResult runTool(std::vector<std::string> args) {
    ToolResult result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("MTOOLS_SKIP_CHECK=", 0) == 0 || v.rfind("MTOOLSRC=", 0) == 0) continue;
        env.emplace_back(v);
    }
    env.emplace_back("MTOOLS_SKIP_CHECK=1");
    env.emplace_back("MTOOLSRC=/dev/null");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        ::close(pipeEnds[0]);
        result.output = args[0] + " (mtools) cannot be started";
        return result;
    }
    char block[4096];
    for (;;) {
        ssize_t n = ::read(pipeEnds[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (result.output.size() < TOOL_OUTPUT_LIMIT) result.output.append(block, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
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

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }

// What the boot sector itself tells: too short a file, a FAT32 volume, an image cut short.
std::string checkBootSector(const fs::path& image, uintmax_t size) {
    if (size < BOOT_SECTOR_SIZE) return "it is too small to be a disk image";
    unsigned char sector[BOOT_SECTOR_SIZE];
    std::ifstream in(image, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(sector), sizeof sector)) return "it cannot be read";
    unsigned bytesPerSector = le16(sector + 11);
    if (bytesPerSector != 512 && bytesPerSector != 1024 && bytesPerSector != 2048 && bytesPerSector != 4096)
        return {};  // no BIOS parameter block: left to mtools (early floppies go by their media byte)
    uint32_t sectors = le16(sector + 19);
    if (sectors == 0) sectors = le32(sector + 32);
    if (le16(sector + 22) == 0 && sectors != 0) return "it holds a FAT32 volume";
    uintmax_t declared = static_cast<uintmax_t>(sectors) * bytesPerSector;
    if (declared > size)
        return "it is truncated (" + std::to_string(size) + " of " + std::to_string(declared) + " bytes)";
    return {};
}

// Copies the image into the private folder: "" or the problem, telling a disk image that cannot be
// read from a temporary folder that cannot take the copy (full, say).
std::string copyImage(const fs::path& image, const fs::path& copy, const std::string& named) {
    Fd in = hostfs::openReadOnly(image);
    if (!in) return named + " cannot be read";
    Fd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    auto cannotWrite = [&](int error) {
        return "the temporary folder '" + copy.parent_path().parent_path().string() + "' cannot take a copy of " +
               named + " (" + std::error_code(error, std::generic_category()).message() + ")";
    };
    if (!out) return cannotWrite(errno);
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return named + " cannot be read";
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.get(), block + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return cannotWrite(w < 0 ? errno : ENOSPC);
            done += w;
        }
    }
    return {};
}

}  // namespace

void removeReadOnlyTree(const fs::path& folder) { hostfs::removeTree(folder); }

ExtractedDisk& ExtractedDisk::operator=(ExtractedDisk&& other) noexcept {
    if (this != &other) {
        remove();
        folder_ = std::move(other.folder_);
        other.folder_.clear();
    }
    return *this;
}

void ExtractedDisk::remove() {
    removeReadOnlyTree(folder_);
    folder_.clear();
}

std::string extractDiskImage(const fs::path& image, fs::path& folder) {
    folder.clear();
    const std::string named = "the disk image '" + image.string() + "'";
    std::error_code ec;
    auto status = fs::status(image, ec);
    if (ec || !fs::exists(status)) return named + " does not exist";
    if (!fs::is_regular_file(status)) return named + " is not a regular file";
    uintmax_t size = fs::file_size(image, ec);
    if (ec) return named + " cannot be read";
    std::string problem = checkBootSector(image, size);
    if (!problem.empty()) return named + " cannot be used: " + problem;

    // mtools works on a private copy: the image itself is never opened for writing.
    fs::path work = hostfs::makeTemporaryFolder("torv2util-image-");
    if (work.empty()) return "no temporary folder for " + named;
    ExtractedDisk workHolder(work);
    fs::path copy = work / "disk.img";
    if (std::string problem = copyImage(image, copy, named); !problem.empty()) return problem;
    ::chmod(copy.c_str(), 0400);

    const std::string notReadable = named + " is not a FAT12 or FAT16 image that can be read";
    ToolResult info = runTool({"minfo", "-i", copy.string(), "::"});
    if (info.status != 0) return notReadable + " (" + firstLine(info.output) + ")";
    ToolResult listing = runTool({"mdir", "-a", "-b", "-i", copy.string(), "::"});
    if (listing.status != 0) return notReadable + " (" + firstLine(listing.output) + ")";

    fs::path target = hostfs::makeTemporaryFolder("torv2util-disk-");
    if (target.empty()) return "no temporary folder for " + named;
    ExtractedDisk targetHolder(target);
    if (!firstLine(listing.output).empty()) {
        ToolResult extracted =
            runTool({"mcopy", "-s", "-n", "-m", "-i", copy.string(), "::*", (target / "").string()});
        if (extracted.status != 0) return named + " is damaged (" + firstLine(extracted.output) + ")";
    }
    if (!hostfs::makeTreeReadOnly(target)) return named + " could not be extracted";
    folder = targetHolder.release();  // from here on the caller's
    return {};
}

}  // namespace dos
