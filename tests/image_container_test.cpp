// Drives on the disks of emulators and virtual machines: qcow2 (both compatibility levels), VDI,
// VMDK and dynamic VHD made with qemu-img from a raw MBR disk with a primary FAT16 partition and
// two logical drives; the copy procedures write into each, and qemu-img and mtools read them back.
// Commands that fail in them, before and after commands that wrote. The refusals (backing file,
// snapshot, truncated VDI, missing extent). (kill -9 during a copy into them is a long run:
// tests/long.)
#include <algorithm>

#include "platform/dos/image_drive.h"
#include "support/containers.h"
#include "support/dos_fixture.h"
#include "support/install_fixture.h"

namespace fs = std::filesystem;
using namespace test_images;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runProgram;

TEST(imageContainer, each_format_takes_copy_procedures_into_each_partition_and_keeps_its_identity) {
    SKIP_WITHOUT_QEMU();
    using namespace install_fixture;
    // The driver disk is made once and serves as the source in each run below; the containers are
    // the part that is rebuilt for each format.
    const fs::path disk = driverDisk();
    // Ties a partition number to the procedure run into it. `copied` holds paths on the driver
    // disk; the files land in \T under their last component, so LOTUS30/VGAS.DLD becomes
    // /T/VGAS.DLD.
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
            // The \T directories have to exist before the procedures run. They are made in a raw
            // copy, which is then written back with `-n`: qemu-img fills the container that is
            // there instead of creating a new one, so its options and identity stay those of
            // container().
            const Image raw = rawOf(file, 1);
            for (int n : {1, 5, 6}) ASSERT_EQ(tool({"mmd", "-i", partitionOf(raw, n).at(), "::/T"}).status, 0);
            Tool t =
                tool({"qemu-img", "convert", "-n", "-f", "raw", "-O", f.writeAs, raw.file.string(), file.string()});
            ASSERT_EQ(t.status, 0) << t.output;
            fs::remove(raw.file);
        }
        // Taken after the write-back and before the first run, so a later difference can come from
        // the copy procedures alone.
        const std::string info = infoKept(file), id = identity(file, f);
        // Three separate runs write into the same container, so the second and third also show
        // that the run before left a disk that mounts again.
        for (const Into& into : intos) {
            SCOPED_TRACE(into.partition);
            testing_support::RunOptions options;
            options.disk = disk;
            options.args = {"--drive", "C=" + file.string() + ":" + std::to_string(into.partition)};
            const auto r = runProgram(into.procedure->keys + "type C:\\T\nkey enter\nkey esc\n", options);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(beepCount(r), 0);
        }
        // The container is checked first, then its description, and the directory is listed before
        // rawOf() makes another raw file.
        EXPECT_TRUE(checkClean(file));
        EXPECT_EQ(infoKept(file), info) << "format, virtual size and options";
        EXPECT_EQ(identity(file, f), id) << "the disk's identity";
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator(dir)) beside.push_back(e.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{file.filename().string()}) << "no working file is left";
        // One conversion is enough for the three partitions; partitionOf() narrows it to the one
        // being looked at.
        const Image whole = rawOf(file, 1);
        for (const Into& into : intos) {
            const Image raw = partitionOf(whole, into.partition);
            std::vector<std::string> expected;
            for (const auto& copied : into.copied) {
                // Takes the part after the last slash. A name without a slash would come through
                // whole, since npos + 1 is 0.
                const std::string name = copied.substr(copied.rfind('/') + 1);
                expected.push_back(name);
                EXPECT_EQ(fileIn(raw, "/T/" + name), driverBytes(copied)) << name;
            }
            // The order of directory entries does not matter here, so both lists are sorted.
            // Comparing whole lists also catches a file that should not be there.
            std::sort(expected.begin(), expected.end());
            auto names = mdirNames(raw, "/T", true);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, expected);
            EXPECT_EQ(fsckProblems(raw), "") << into.partition;
        }
        fs::remove(whole.file);
    }
}

namespace {
// Gives these tests a suite name of their own; the machine, its folders and the helpers come from
// DosMachine.
class containerDrive : public DosMachine {};
}  // namespace

TEST_F(containerDrive, a_failed_command_between_commands_that_wrote_leaves_the_disk_as_the_one_before_left_it) {
    // The lines of a command land together when the program waits, or not at all when one of
    // them failed; the commands after a failed one, and after one that wrote, go on from the
    // disk as it stands.
    SKIP_WITHOUT_QEMU();
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        makeMachine();  // lets the disk before go
        ASSERT_EQ(dos().mount('C', root / "c"), "");
        const fs::path dir = freshDir(std::string("-failed-") + f.name);
        const fs::path file = container(dir, f);
        const std::string info = infoKept(file), id = identity(file, f);
        dos::ImageName wanted;
        // The container has to exist by now, as parseImageName() accepts the name of an existing
        // file only. Partition 5 is a logical drive.
        ASSERT_TRUE(dos::parseImageName(file.string() + ":5", wanted));
        ASSERT_EQ(dos().mountImage('D', wanted), "");
        write("c/ONE.DRV", "one");
        write("c/TWO.DRV", std::string(300u << 10, '2'));
        write("c/THREE.DRV", std::string(200u << 10, '3'));
        write("c/FOUR.DRV", "four");
        // Runs the lines as one batch, with a single settle() at the end. The results of the lines
        // are left unchecked because some batches hold a line that is meant to fail.
        auto lines = [&](std::vector<std::string> run) {
            for (const auto& line : run) dos().runCommandLine(line);
            dos().settle();
        };
        lines({"copy c:\\one.drv d:\\", "copy c:\\two.drv d:\\"});
        const std::string wrote = checksum(file);
        // The copy and the deletion succeed and the last line fails for want of its source. Both
        // changes have to go: THREE.DRV must not appear and ONE.DRV must still be there.
        lines({"copy c:\\three.drv d:\\", "del d:\\one.drv", "copy c:\\missing.drv d:\\"});
        EXPECT_EQ(checksum(file), wrote) << "a failed line takes the lines before it back";
        // This batch must land although the one before it failed, so the failure may not cling to
        // the drive.
        lines({"copy c:\\four.drv d:\\"});
        lines({"copy c:\\two.drv d:\\again.drv", "copy c:\\missing.drv d:\\"});
        // A new machine lets go of the container before qemu-img examines it.
        makeMachine();
        EXPECT_TRUE(checkClean(file));
        EXPECT_EQ(infoKept(file), info);
        EXPECT_EQ(identity(file, f), id);
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator(dir)) beside.push_back(e.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{file.filename().string()}) << "no working file is left";
        const Image raw = rawOf(file, 5);
        auto names = mdirNames(raw, "/", true);
        std::sort(names.begin(), names.end());
        // What the four batches leave: ONE and TWO from the first, FOUR from the third. THREE.DRV
        // and AGAIN.DRV belonged to failed batches.
        EXPECT_EQ(names, (std::vector<std::string>{"FOUR.DRV", "ONE.DRV", "TWO.DRV"}));
        EXPECT_EQ(fileIn(raw, "/ONE.DRV"), "one");
        EXPECT_EQ(fileIn(raw, "/TWO.DRV"), std::string(300u << 10, '2'));
        EXPECT_EQ(fileIn(raw, "/FOUR.DRV"), "four");
        EXPECT_EQ(fsckProblems(raw), "");
        fs::remove(raw.file);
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
    // The monolithicFlat layout makes two files: flat.vmdk, a text descriptor, and flat-flat.vmdk,
    // the extent with the data. The checksums are therefore taken of the extent.
    ASSERT_EQ(tool({"qemu-img", "convert", "-f", "raw", "-O", "vmdk", "-o", "subformat=monolithicFlat",
                    raw.file.string(), vmdk.string()})
                  .status,
              0);
    // With the raw disk gone, the README read below can come from the extent alone.
    fs::remove(raw.file);
    const std::string before = checksum(dir / "flat-flat.vmdk");
    dos::ImageName wanted;
    ASSERT_TRUE(dos::parseImageName(vmdk.string() + ":ro", wanted));
    std::string problem;
    auto drive = dos::openImageDrive(wanted, problem);
    ASSERT_NE(drive, nullptr) << problem;
    dos::Fd readme = drive->openRead({"README"});
    ASSERT_TRUE(readme);
    // The buffer starts zeroed and is larger than the 24 bytes expected, so the text stays
    // terminated for the comparison.
    char text[64] = {};
    EXPECT_EQ(::read(readme.get(), text, sizeof text), 24);
    EXPECT_EQ(std::string(text), "inside the flat extent\r\n");
    drive.reset();
    // The same name without its :ro. The drive opened before is released first, so the two are not
    // held at once.
    wanted.readOnly = false;
    EXPECT_EQ(dos::openImageDrive(wanted, problem), nullptr);
    EXPECT_NE(problem.find("read-only only (add :ro)"), std::string::npos) << problem;
    EXPECT_EQ(checksum(dir / "flat-flat.vmdk"), before);
}

TEST(imageContainer, disks_that_cannot_be_written_safely_are_refused_and_left_alone) {
    SKIP_WITHOUT_QEMU();
    const fs::path dir = freshDir("-refused");
    const Image raw = fat16Disk(dir);
    // A step that fails is reported with the tool's output, and the test goes on to the other
    // cases.
    auto make = [&](const std::vector<std::string>& args) {
        Tool t = tool(args);
        EXPECT_EQ(t.status, 0) << t.output;
    };
    const std::string base = (dir / "base.qcow2").string(), child = (dir / "child.qcow2").string();
    make({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", raw.file.string(), base});
    // The child is an overlay that refers to the base for what it does not hold itself. The base
    // is summed as well, because a write through the child must not reach it.
    make({"qemu-img", "create", "-f", "qcow2", "-F", "qcow2", "-b", base, child});
    const std::string baseBefore = checksum(base);
    const std::string snapshot = (dir / "snap.qcow2").string();
    // A separate copy, so that the snapshot is the one thing that stands in the way of writing.
    make({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", raw.file.string(), snapshot});
    make({"qemu-img", "snapshot", "-c", "before", snapshot});
    // A VDI cut short: its block map still points at the blocks that are gone.
    const fs::path vdi = dir / "cut.vdi";
    make({"qemu-img", "convert", "-f", "raw", "-O", "vdi", raw.file.string(), vdi.string()});
    fs::resize_file(vdi, fs::file_size(vdi) / 2);
    const fs::path cutQcow2 = dir / "cut.qcow2";
    make({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", raw.file.string(), cutQcow2.string()});
    fs::resize_file(cutQcow2, fs::file_size(cutQcow2) / 2);
    const fs::path flat = dir / "noextent.vmdk";
    make({"qemu-img", "convert", "-f", "raw", "-O", "vmdk", "-o", "subformat=monolithicFlat", raw.file.string(),
          flat.string()});
    // The descriptor still names the extent that is removed here. Its case asks for :ro, so the
    // refusal cannot be the one for writing to a flat VMDK.
    fs::remove(dir / "noextent-flat.vmdk");
    // `file` is the text given to --drive, suffix included, and `says` is a part of the message
    // expected.
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {child, "it has a backing file"},
        {snapshot, "it holds snapshots"},
        {vdi.string(), "its block map points past the end of the file"},
        {cutQcow2.string(), "it is a damaged qcow2 disk (qemu-img check"},
        {flat.string() + ":ro", "it is a VMDK disk that qemu-img cannot open (Could not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dos::ImageName wanted;
        ASSERT_TRUE(dos::parseImageName(c.file, wanted));
        // Summed through the parsed name, since c.file may end in :ro and is then no path.
        const std::string before = checksum(wanted.file);
        testing_support::RunOptions options;
        options.args = {"--drive", "D=" + c.file};
        const auto r = runProgram("key esc\n", options);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.trace.empty());
        // The first newline is the last character, so the message is one line. The check after it
        // makes sure that it is the right one.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(checksum(wanted.file), before);
    }
    EXPECT_EQ(checksum(base), baseBefore) << "the backing file too";
}
