// Disk images for the tests, made with Debian's own tools (mformat, mkfs.fat, sfdisk), and those
// tools again to read them back (mdir, mtype, fsck.fat). The tools run with argument vectors.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/run.h"

extern char** environ;

namespace test_images {

namespace fs = std::filesystem;

struct Tool {
    int status = -1;
    std::string output;  // standard output and error
};

inline Tool tool(std::vector<std::string> args) {
    Tool t;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return t;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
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
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    // fsck.fat and mkfs.fat live in /usr/sbin, which a user's PATH may lack.
    std::string program;
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
        if (program.empty() && ::access((dir + args[0]).c_str(), X_OK) == 0) program = dir + args[0];
    pid_t pid = 0;
    int rc = program.empty() ? -1 : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (rc != 0) {
        ::close(ends[0]);
        return t;
    }
    char block[4096];
    for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) t.output.append(block, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

inline bool haveTools() {
    for (const char* t : {"mformat", "mdir", "mcopy", "mkfs.fat", "fsck.fat", "sfdisk"})
        if (tool({t, "--version"}).status < 0) return false;
    return true;
}
#define SKIP_WITHOUT_IMAGE_TOOLS() \
    if (!test_images::haveTools()) GTEST_SKIP() << "mtools, dosfstools or fdisk missing"

inline void sparseFile(const fs::path& file, uint64_t bytes) {
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, bytes);
}

// A disk image made for a test, and where its volume starts.
struct Image {
    fs::path file;
    uint64_t offset = 0;  // of the volume
    uint64_t volumeBytes = 0;
    std::string driveArgument;  // what --drive takes: FILE, FILE:N
    std::string at() const { return file.string() + (offset ? "@@" + std::to_string(offset) : std::string()); }
};

inline Image floppy(const fs::path& dir) {
    Image i{dir / "floppy.img", 0, 1474560, ""};
    EXPECT_EQ(tool({"mformat", "-C", "-f", "1440", "-i", i.file.string(), "::"}).status, 0);
    i.driveArgument = i.file.string();
    return i;
}

// A 64 MB MBR hard disk: partitions as sfdisk lines; the FAT volume made in partition `fat`.
inline Image hardDisk(const fs::path& dir, const std::string& name, const std::string& layout, uint64_t startSector,
                      uint64_t sectors, const char* fatBits, int number) {
    Image i{dir / name, startSector * 512, sectors * 512, ""};
    sparseFile(i.file, 64u << 20);
    Tool t = tool({"sh", "-c", "printf '" + layout + "' | sfdisk -q \"$0\"", i.file.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    t = tool({"mkfs.fat", "-F", fatBits, "-s", std::string(fatBits) == "32" ? "1" : "4", "--offset",
              std::to_string(startSector), i.file.string(), std::to_string(sectors / 2)});
    EXPECT_EQ(t.status, 0) << t.output;
    i.driveArgument = i.file.string() + ":" + std::to_string(number);
    return i;
}

inline Image fat16Disk(const fs::path& dir) {
    Image i = hardDisk(dir, "fat16.img", "label: dos\\nstart=2048, type=6\\n", 2048, 129024, "16", 1);
    i.driveArgument = i.file.string();
    return i;
}

// FAT32 in partition 1 (40 MB), FAT16 in partition 2.
inline Image fat32Disk(const fs::path& dir) {
    Image i = hardDisk(dir, "fat32.img", "label: dos\\nstart=2048, size=81920, type=c\\nstart=83968, type=6\\n", 2048,
                       81920, "32", 1);
    Tool t = tool({"mkfs.fat", "-F", "16", "--offset", "83968", i.file.string(), std::to_string((131072 - 83968) / 2)});
    EXPECT_EQ(t.status, 0) << t.output;
    return i;
}

// FAT16 in primary partition 1 and an extended partition 2 holding two logical drives: FAT16
// in partition 5 and FAT12 in partition 6; the image and the volume of partition `number`.
inline Image logicalDisk(const fs::path& dir, int number) {
    Image i = hardDisk(dir, "logical.img",
                       "label: dos\\nstart=2048, size=40960, type=6\\nstart=43008, type=5\\n"
                       "start=45056, size=30720, type=6\\nstart=79872, type=1\\n",
                       2048, 40960, "16", 1);
    Tool t = tool({"mkfs.fat", "-F", "16", "--offset", "45056", i.file.string(), std::to_string(30720 / 2)});
    EXPECT_EQ(t.status, 0) << t.output;
    t = tool({"mkfs.fat", "-F", "12", "-s", "16", "--offset", "79872", i.file.string(), std::to_string(51200 / 2)});
    EXPECT_EQ(t.status, 0) << t.output;
    if (number == 5) i.offset = 45056 * 512, i.volumeBytes = 30720 * 512;
    if (number == 6) i.offset = 79872 * 512, i.volumeBytes = 51200 * 512;
    i.driveArgument = i.file.string() + ":" + std::to_string(number);
    return i;
}

// The FAT16 disk as a fixed-size VHD: its data, then the 512-byte footer.
inline Image fixedVhd(const fs::path& dir) {
    Image i = fat16Disk(dir);
    fs::path vhd = dir / "disk.vhd";
    fs::rename(i.file, vhd);
    std::string footer(512, '\0');
    footer.replace(0, 8, "conectix");
    footer[63] = 2;  // disk type: fixed
    std::ofstream(vhd, std::ios::binary | std::ios::app) << footer;
    i.file = vhd;
    i.driveArgument = vhd.string();
    return i;
}

// The volume alone, copied out of its image (fsck.fat reads whole files only).
inline fs::path volumeOnly(const Image& i, const fs::path& out) {
    std::ifstream in(i.file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(i.offset));
    std::ofstream o(out, std::ios::binary);
    std::vector<char> block(1 << 20);
    uint64_t left = i.volumeBytes;
    while (left > 0 && in) {
        in.read(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, block.size())));
        o.write(block.data(), in.gcount());
        left -= static_cast<uint64_t>(in.gcount());
    }
    return out;
}

// fsck.fat -n on the volume: "" when clean, else what it said.
inline std::string fsckProblems(const Image& i) {
    fs::path copy = volumeOnly(i, i.file.string() + ".volume");
    Tool t = tool({"fsck.fat", "-n", copy.string()});
    fs::remove(copy);
    return t.status == 0 ? std::string() : t.output;
}

// A file of the volume as mtype gives it; nullopt-like "<missing>" when it is not there.
inline std::string fileIn(const Image& i, const std::string& path) {
    Tool t = tool({"mtype", "-i", i.at(), "::" + path});
    return t.status == 0 ? t.output : std::string("<missing>");
}

inline bool putFile(const Image& i, const fs::path& host, const std::string& path) {
    return tool({"mcopy", "-o", "-i", i.at(), host.string(), "::" + path}).status == 0;
}

// The names mdir lists in a directory (short names, "." and ".." left out), upper case.
inline std::vector<std::string> mdirNames(const Image& i, const std::string& dir, bool all = false) {
    std::vector<std::string> args = {"mdir", "-i", i.at()};
    if (all) args.push_back("-a");
    args.push_back("::" + dir);
    Tool t = tool(args);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < t.output.size()) {
        size_t end = t.output.find('\n', start);
        if (end == std::string::npos) end = t.output.size();
        std::string line = t.output.substr(start, end - start);
        start = end + 1;
        if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line.rfind("Directory", 0) == 0) continue;
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        std::string base = trim(line.substr(0, 8)), ext = trim(line.substr(9, 3));
        if (base == "." || base == "..") continue;
        names.push_back(ext.empty() ? base : base + "." + ext);
    }
    return names;
}

inline std::string checksum(const fs::path& file) {
    Tool t = tool({"sha256sum", file.string()});
    return t.output.substr(0, 64);
}

}  // namespace test_images
