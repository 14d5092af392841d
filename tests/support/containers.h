// Container disks for the tests (qcow2, VDI, VMDK, VHD), made with qemu-img from the logical-drive
// disk of images.h, and read back with qemu-img and mtools.
#pragma once
#include <string>
#include <vector>

#include "support/images.h"

namespace test_images {

inline bool haveQemu() {
    return tool({"qemu-img", "--version"}).status == 0 && tool({"qemu-io", "--version"}).status == 0;
}
#define SKIP_WITHOUT_QEMU()     \
    SKIP_WITHOUT_IMAGE_TOOLS(); \
    if (!haveQemu()) GTEST_SKIP() << "qemu-img and qemu-io (qemu-utils) missing"

struct Format {
    const char* name;
    std::vector<std::string> options;  // qemu-img convert's -O and -o
    unsigned identityAt;               // where its identity lies in the file (from its end when fromEnd), 0: none
    bool fromEnd;
    const char* writeAs;  // the format qemu-img opens it as (a fixed VHD, probed, is raw)
};
inline const Format FORMATS[] = {
    {"qcow2", {"-O", "qcow2", "-o", "compat=1.1,cluster_size=65536"}, 0, false, "qcow2"},
    {"qcow2-0.10", {"-O", "qcow2", "-o", "compat=0.10"}, 0, false, "qcow2"},
    {"vdi", {"-O", "vdi"}, 0x188, false, "vdi"},  // the image UUID (and the modification UUID after it)
    {"vmdk", {"-O", "vmdk", "-o", "subformat=monolithicSparse,adapter_type=lsilogic"}, 0, false, "vmdk"},
    {"vhd-dynamic", {"-O", "vpc", "-o", "subformat=dynamic"}, 512 - 68, true, "vpc"},  // the footer's unique id
    {"vhd-fixed", {"-O", "vpc", "-o", "subformat=fixed,force_size=on"}, 512 - 68, true, "raw"},
};

// The logical-drive disk (partitions 1, 5, 6) made into a container of that format.
inline fs::path container(const fs::path& dir, const Format& f) {
    const Image raw = logicalDisk(dir, 5);
    fs::path file = dir / (std::string("disk.") + f.name);
    std::vector<std::string> args = {"qemu-img", "convert", "-f", "raw"};
    args.insert(args.end(), f.options.begin(), f.options.end());
    args.insert(args.end(), {raw.file.string(), file.string()});
    Tool t = tool(args);
    EXPECT_EQ(t.status, 0) << t.output;
    fs::remove(raw.file);
    return file;
}

// qemu-img info without what a write changes (the size on the host, a VMDK's content id).
inline std::string infoKept(const fs::path& file) {
    std::string info = tool({"qemu-img", "info", "--output=json", file.string()}).output, kept;
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos) end = info.size();
        std::string line = info.substr(start, end - start);
        if (line.find("actual-size") == std::string::npos && line.find("\"cid\"") == std::string::npos &&
            line.find("dirty-flag") == std::string::npos)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

inline std::string identity(const fs::path& file, const Format& f) {
    if (f.identityAt == 0) return {};
    std::string bytes = testing_support::readFile(file);
    size_t at = f.fromEnd ? bytes.size() - f.identityAt : f.identityAt;
    return bytes.substr(at, 16);
}

// The same disk image with partition `number` (1, 5 or 6 of the logical-drive disk) its volume.
inline Image partitionOf(Image i, int number) {
    const uint64_t starts[] = {2048, 45056, 79872}, sizes[] = {40960, 30720, 51200};
    const int at = number == 1 ? 0 : number == 5 ? 1 : 2;
    i.offset = starts[at] * 512;
    i.volumeBytes = sizes[at] * 512;
    return i;
}

// The container's disk as a raw image beside it, partition `number` its volume.
inline Image rawOf(const fs::path& file, int number) {
    Image i{file.string() + ".raw", 0, 0, ""};
    Tool t = tool({"qemu-img", "convert", "-O", "raw", file.string(), i.file.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    return partitionOf(i, number);
}

inline bool checkClean(const fs::path& file) {
    Tool t = tool({"qemu-img", "check", file.string()});
    return t.status == 0 || t.output.find("does not support checks") != std::string::npos;
}

}  // namespace test_images
