// Drives on the disks of emulators and virtual machines: qcow2 (both compatibility levels), VDI,
// VMDK and dynamic VHD made with qemu-img from a raw MBR disk with a primary FAT16 partition and
// two logical drives; the copy procedures write into each, and qemu-img and mtools read them back.
// The refusals (backing file, snapshot, truncated VDI, missing extent) and kill -9 during a copy.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "install_fixture.h"
#include "platform/dos/image_fs.h"
#include "support/images.h"

namespace fs = std::filesystem;
using namespace test_images;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runProgram;

namespace {

bool haveQemu() { return tool({"qemu-img", "--version"}).status == 0 && tool({"qemu-io", "--version"}).status == 0; }
#define SKIP_WITHOUT_QEMU()                                                        \
    SKIP_WITHOUT_IMAGE_TOOLS();                                                   \
    if (!haveQemu()) GTEST_SKIP() << "qemu-img and qemu-io (qemu-utils) missing"

struct Format {
    const char* name;
    std::vector<std::string> options;  // qemu-img convert's -O and -o
    unsigned identityAt;               // where its identity lies in the file (from its end when fromEnd), 0: none
    bool fromEnd;
    const char* writeAs;  // the format qemu-img opens it as (a fixed VHD, probed, is raw)
};
const Format FORMATS[] = {
    {"qcow2", {"-O", "qcow2", "-o", "compat=1.1,cluster_size=65536"}, 0, false, "qcow2"},
    {"qcow2-0.10", {"-O", "qcow2", "-o", "compat=0.10"}, 0, false, "qcow2"},
    {"vdi", {"-O", "vdi"}, 0x188, false, "vdi"},  // the image UUID (and the modification UUID after it)
    {"vmdk", {"-O", "vmdk", "-o", "subformat=monolithicSparse,adapter_type=lsilogic"}, 0, false, "vmdk"},
    {"vhd-dynamic", {"-O", "vpc", "-o", "subformat=dynamic"}, 512 - 68, true, "vpc"},  // the footer's unique id
    {"vhd-fixed", {"-O", "vpc", "-o", "subformat=fixed,force_size=on"}, 512 - 68, true, "raw"},
};

// The logical-drive disk (partitions 1, 5, 6) made into a container of that format.
fs::path container(const fs::path& dir, const Format& f) {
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
std::string infoKept(const fs::path& file) {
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

std::string identity(const fs::path& file, const Format& f) {
    if (f.identityAt == 0) return {};
    std::string bytes = readFile(file);
    size_t at = f.fromEnd ? bytes.size() - f.identityAt : f.identityAt;
    return bytes.substr(at, 16);
}

// The same disk image with partition `number` (1, 5 or 6 of the logical-drive disk) its volume.
Image partitionOf(Image i, int number) {
    const uint64_t starts[] = {2048, 45056, 79872}, sizes[] = {40960, 30720, 51200};
    const int at = number == 1 ? 0 : number == 5 ? 1 : 2;
    i.offset = starts[at] * 512;
    i.volumeBytes = sizes[at] * 512;
    return i;
}

// The container's disk as a raw image beside it, partition `number` its volume.
Image rawOf(const fs::path& file, int number) {
    Image i{file.string() + ".raw", 0, 0, ""};
    Tool t = tool({"qemu-img", "convert", "-O", "raw", file.string(), i.file.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    return partitionOf(i, number);
}

bool checkClean(const fs::path& file) {
    Tool t = tool({"qemu-img", "check", file.string()});
    return t.status == 0 || t.output.find("does not support checks") != std::string::npos;
}

}  // namespace

TEST(imageContainer, each_format_takes_copy_procedures_into_each_partition_and_keeps_its_identity) {
    SKIP_WITHOUT_QEMU();
    using namespace install_fixture;
    const fs::path disk = driverDisk();
    struct Into {
        int partition;
        const Procedure* procedure;
        std::vector<std::string> copied;
    } intos[] = {
        {1, &WORDPERFECT_51, {"WP/T21024GR.VRS", "WP/T2800GR.VRS"}},
        {5, &LOTUS_30, {"LOTUS30/VGAS31CC.VBD", "LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD"}},
        {6, &WORDSTAR, {"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE"}},
    };
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const fs::path dir = freshDir(std::string("-") + f.name);
        const fs::path file = container(dir, f);
        {
            const Image raw = rawOf(file, 1);
            for (int n : {1, 5, 6}) ASSERT_EQ(tool({"mmd", "-i", partitionOf(raw, n).at(), "::/T"}).status, 0);
            Tool t = tool({"qemu-img", "convert", "-n", "-f", "raw", "-O", f.writeAs, raw.file.string(), file.string()});
            ASSERT_EQ(t.status, 0) << t.output;
            fs::remove(raw.file);
        }
        const std::string info = infoKept(file), id = identity(file, f);
        for (const Into& into : intos) {
            SCOPED_TRACE(into.partition);
            testing_support::RunOptions options;
            options.disk = disk;
            options.args = {"--drive", "C=" + file.string() + ":" + std::to_string(into.partition)};
            const auto r = runProgram(into.procedure->keys + "type C:\\T\nkey enter\nkey esc\n", options);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(beepCount(r), 0);
        }
        EXPECT_TRUE(checkClean(file));
        EXPECT_EQ(infoKept(file), info) << "format, virtual size and options";
        EXPECT_EQ(identity(file, f), id) << "the disk's identity";
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator(dir)) beside.push_back(e.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{file.filename().string()}) << "no working file is left";
        const Image whole = rawOf(file, 1);
        for (const Into& into : intos) {
            const Image raw = partitionOf(whole, into.partition);
            std::vector<std::string> expected;
            for (const auto& copied : into.copied) {
                const std::string name = copied.substr(copied.rfind('/') + 1);
                expected.push_back(name);
                EXPECT_EQ(fileIn(raw, "/T/" + name), driverBytes(copied)) << name;
            }
            std::sort(expected.begin(), expected.end());
            auto names = mdirNames(raw, "/T", true);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, expected);
            EXPECT_EQ(fsckProblems(raw), "") << into.partition;
        }
        fs::remove(whole.file);
    }
}

TEST(imageContainer, a_flat_vmdk_is_read_in_place_and_refused_for_writing) {
    SKIP_WITHOUT_QEMU();
    const fs::path dir = freshDir("-flat");
    const Image raw = fat16Disk(dir);
    const fs::path staging = freshDir("-staging");
    std::ofstream(staging / "r") << "inside the flat extent\r\n";
    ASSERT_TRUE(putFile(raw, staging / "r", "/README"));
    const fs::path vmdk = dir / "flat.vmdk";
    ASSERT_EQ(tool({"qemu-img", "convert", "-f", "raw", "-O", "vmdk", "-o", "subformat=monolithicFlat",
                    raw.file.string(), vmdk.string()})
                  .status,
              0);
    fs::remove(raw.file);
    const std::string before = checksum(dir / "flat-flat.vmdk");
    dos::ImageName wanted;
    ASSERT_TRUE(dos::parseImageName(vmdk.string() + ":ro", wanted));
    std::string problem;
    auto drive = dos::openImageDrive(wanted, problem);
    ASSERT_NE(drive, nullptr) << problem;
    dos::Fd readme = drive->openRead({"README"});
    ASSERT_TRUE(readme);
    char text[64] = {};
    EXPECT_EQ(::read(readme.get(), text, sizeof text), 24);
    EXPECT_EQ(std::string(text), "inside the flat extent\r\n");
    drive.reset();
    wanted.readOnly = false;
    EXPECT_EQ(dos::openImageDrive(wanted, problem), nullptr);
    EXPECT_NE(problem.find("read-only only (add :ro)"), std::string::npos) << problem;
    EXPECT_EQ(checksum(dir / "flat-flat.vmdk"), before);
}

TEST(imageContainer, disks_that_cannot_be_written_safely_are_refused_and_left_alone) {
    SKIP_WITHOUT_QEMU();
    const fs::path dir = freshDir("-refused");
    const Image raw = fat16Disk(dir);
    auto make = [&](const std::vector<std::string>& args) {
        Tool t = tool(args);
        EXPECT_EQ(t.status, 0) << t.output;
    };
    const std::string base = (dir / "base.qcow2").string(), child = (dir / "child.qcow2").string();
    make({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", raw.file.string(), base});
    make({"qemu-img", "create", "-f", "qcow2", "-F", "qcow2", "-b", base, child});
    const std::string baseBefore = checksum(base);
    const std::string snapshot = (dir / "snap.qcow2").string();
    make({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", raw.file.string(), snapshot});
    make({"qemu-img", "snapshot", "-c", "before", snapshot});
    // A VDI cut short: its block map still points at the blocks that are gone.
    const fs::path vdi = dir / "cut.vdi";
    make({"qemu-img", "convert", "-f", "raw", "-O", "vdi", raw.file.string(), vdi.string()});
    fs::resize_file(vdi, fs::file_size(vdi) / 2);
    const fs::path flat = dir / "noextent.vmdk";
    make({"qemu-img", "convert", "-f", "raw", "-O", "vmdk", "-o", "subformat=monolithicFlat", raw.file.string(),
          flat.string()});
    fs::remove(dir / "noextent-flat.vmdk");
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {child, "it has a backing file"},
        {snapshot, "it holds snapshots"},
        {vdi.string(), "its block map points past the end of the file"},
        {flat.string() + ":ro", "it is a VMDK disk that qemu-img cannot open (Could not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dos::ImageName wanted;
        ASSERT_TRUE(dos::parseImageName(c.file, wanted));
        const std::string before = checksum(wanted.file);
        testing_support::RunOptions options;
        options.args = {"--drive", "D=" + c.file};
        const auto r = runProgram("key esc\n", options);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.trace.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(checksum(wanted.file), before);
    }
    EXPECT_EQ(checksum(base), baseBefore) << "the backing file too";
}

// Run by ctest -L kill (and by the plain ctest run), with TORV2_KILL_ROUNDS rounds per format.
TEST(imageContainer, kill_9_during_a_copy_leaves_the_disk_before_or_after_it) {
    SKIP_WITHOUT_QEMU();
    const char* wanted = std::getenv("TORV2_KILL_ROUNDS");
    if (!wanted) GTEST_SKIP() << "a kill -9 loop: ctest -L kill runs it";
    const int rounds = std::min(std::max(std::atoi(wanted), 1), 50);
    using namespace install_fixture;
    const std::string first(3u << 20, 'p'), second(3u << 20, 'q');
    const fs::path disk = makeDisk({{"WP/T28X6GR.WPD", first}, {"WP/T2800GR.WPD", second}});
    const fs::path work = freshDir("-run");
    std::ofstream(work / "script.txt") << WORDPERFECT_50.keys + "type C:\\T\nkey enter\nkey esc\n";
    std::mt19937 random(2468);
    for (const Format* f : {&FORMATS[0], &FORMATS[2]}) {
        const fs::path dir = freshDir(std::string("-kill-") + f->name);
        const fs::path pristine = container(dir, *f);
        {
            const Image raw = rawOf(pristine, 1);
            ASSERT_EQ(tool({"mmd", "-i", raw.at(), "::/T"}).status, 0);
            ASSERT_EQ(tool({"qemu-img", "convert", "-n", "-f", "raw", "-O", f->writeAs, raw.file.string(),
                            pristine.string()})
                          .status,
                      0);
            fs::remove(raw.file);
        }
        const fs::path file = dir / "run.img";
        int before = 0, after = 0;
        // The kills fall anywhere in a whole run's time (measured with the first round left alone) and a
        // little after it.
        int64_t span = 0;
        for (int round = -1; round < rounds; ++round) {
            SCOPED_TRACE(std::string(f->name) + " round " + std::to_string(round));
            fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
            const auto started = std::chrono::steady_clock::now();
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (::chdir(work.c_str()) != 0) _exit(126);
                int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                std::string c = "C=" + file.string() + ":1";
                execl(TORV2UTIL_PATH, TORV2UTIL_PATH, "--no-config", "--headless", "--script", "script.txt", "--disk",
                      disk.c_str(), "--drive", c.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            if (round >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % (span + span / 4 + 1)));
                ::kill(pid, SIGKILL);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (round < 0) {
                span = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                           .count();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                continue;
            }
            int leftovers = 0;
            for (const auto& e : fs::directory_iterator(dir)) leftovers += e.path().filename().string()[0] == '.';
            EXPECT_LE(leftovers, 1);
            EXPECT_TRUE(checkClean(file));
            const Image raw = rawOf(file, 1);
            EXPECT_EQ(fsckProblems(raw), "");
            const std::string a = fileIn(raw, "/T/T28X6GR.WPD"), b = fileIn(raw, "/T/T2800GR.WPD");
            const bool none = a == "<missing>" && b == "<missing>", both = a == first && b == second;
            EXPECT_TRUE(none || both) << a.size() << " " << b.size();
            before += none;
            after += both;
            fs::remove(raw.file);
            // The next mount takes the working file a killed run left.
            dos::ImageName again;
            ASSERT_TRUE(dos::parseImageName(file.string() + ":1", again));
            std::string problem;
            EXPECT_NE(dos::openImageDrive(again, problem), nullptr) << problem;
            for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
        std::printf("%s: %d kills before the copy, %d after it\n", f->name, before, after);
    }
}
