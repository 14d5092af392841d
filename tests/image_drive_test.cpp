// Drives on disk images: the DOS shell and the copy procedures writing into a floppy, a FAT16
// hard disk, a FAT32 disk with a second partition and a fixed VHD, read back by mtools and
// checked by fsck.fat; whole-or-nothing commands (a full volume, kill -9); the refusals; the
// driver disk read in place.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/dos_fixture.h"
#include "support/install_fixture.h"
#include "platform/dos/image_fs.h"
#include "support/images.h"

namespace fs = std::filesystem;
using namespace test_images;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runProgram;

namespace {

struct Kind {
    const char* name;
    Image (*make)(const fs::path&);
};
Image fat32SecondPartition(const fs::path& dir) {
    Image i = fat32Disk(dir);
    i.offset = 83968 * 512;
    i.volumeBytes = (131072 - 83968) * 512;
    i.driveArgument = i.file.string() + ":2";
    return i;
}
const Kind KINDS[] = {
    {"floppy", floppy},
    {"fat16", fat16Disk},
    {"fat32", fat32Disk},
    {"fat32-partition2", fat32SecondPartition},
    {"vhd", fixedVhd},
};

dos::ImageName driveNameOf(const Image& i, bool readOnly = false) {
    dos::ImageName wanted;
    EXPECT_TRUE(dos::parseImageName(i.driveArgument, wanted)) << i.driveArgument;
    wanted.readOnly = readOnly;
    return wanted;
}

// The names a DIR listing shows ("NAME     EXT" columns made into NAME.EXT).
std::vector<std::string> dirNames(const std::string& listing) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        std::string base = trim(line.substr(0, 8)), ext = trim(line.substr(9, 3));
        if (base == "." || base == "..") continue;
        names.push_back(ext.empty() ? base : base + "." + ext);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class imageDrive : public DosMachine {};

}  // namespace

TEST(parseImageName, takes_partition_and_read_only_suffixes) {
    const fs::path dir = freshDir("");
    std::ofstream(dir / "d.img") << "x";
    fs::create_directories(dir / "folder");
    struct Case {
        std::string text;
        bool image;
        std::string file;
        int partition;
        bool readOnly;
    } cases[] = {
        {(dir / "d.img").string(), true, (dir / "d.img").string(), 0, false},
        {(dir / "d.img:2").string(), true, (dir / "d.img").string(), 2, false},
        {(dir / "d.img:ro").string(), true, (dir / "d.img").string(), 0, true},
        {(dir / "d.img:4:ro").string(), true, (dir / "d.img").string(), 4, true},
        {(dir / "d.img:5").string(), false, (dir / "d.img:5").string(), 0, false},
        {(dir / "folder").string(), false, (dir / "folder").string(), 0, false},
        {(dir / "missing.img").string(), false, (dir / "missing.img").string(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dos::ImageName wanted;
        EXPECT_EQ(dos::parseImageName(c.text, wanted), c.image);
        if (!c.image) continue;
        EXPECT_EQ(wanted.file.string(), c.file);
        EXPECT_EQ(wanted.partition, c.partition);
        EXPECT_EQ(wanted.readOnly, c.readOnly);
    }
}

TEST_F(imageDrive, shell_commands_write_every_kind_of_image_and_the_tools_read_it_back) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const std::string binary = std::string("MZ\0\x01\xFF\r\n\x1A tail", 12);
    write("c/SRC/DRIVER.BIN", binary);
    write("c/SRC/README.TXT", "readme\r\n");
    write("c/SRC/GONE.TMP", "soon deleted");
    for (const Kind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        const Image image = kind.make(freshDir(std::string("-") + kind.name));
        ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
        int status = 0;
        EXPECT_EQ(command("md d:\\apps", &status), "");
        EXPECT_EQ(status, 0);
        command("md d:\\apps\\empty", &status);
        EXPECT_EQ(status, 0);
        const std::string copied = command("copy c:\\src\\*.* d:\\apps", &status);
        EXPECT_EQ(status, 0) << copied;
        EXPECT_NE(copied.find("3 file(s) copied"), std::string::npos) << copied;
        command("copy c:\\src\\readme.txt d:\\top.txt", &status);
        EXPECT_EQ(status, 0) << out;
        command("del d:\\apps\\gone.tmp", &status);
        EXPECT_EQ(status, 0) << out;
        command("rd d:\\apps\\empty", &status);
        EXPECT_EQ(status, 0) << out;
        // An image-to-image copy inside the drive, and TYPE from it.
        command("copy d:\\apps\\driver.bin d:\\second.bin", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(command("type d:\\apps\\readme.txt"), command("type c:\\src\\readme.txt"));

        const std::string listing = command("dir d:\\apps", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dirNames(listing), sorted(mdirNames(image, "/APPS"))) << listing;
        EXPECT_EQ(dirNames(command("dir d:\\")), sorted(mdirNames(image, "/")));
        EXPECT_EQ(sorted(mdirNames(image, "/")), (std::vector<std::string>{"APPS", "SECOND.BIN", "TOP.TXT"}));

        EXPECT_EQ(fileIn(image, "/APPS/DRIVER.BIN"), binary);
        EXPECT_EQ(fileIn(image, "/APPS/README.TXT"), "readme\r\n");
        EXPECT_EQ(fileIn(image, "/SECOND.BIN"), binary);
        EXPECT_EQ(fileIn(image, "/APPS/GONE.TMP"), "<missing>");
        EXPECT_EQ(fsckProblems(image), "");
        // No working copy is left beside the image.
        int besides = 0;
        for (const auto& e : fs::directory_iterator(image.file.parent_path()))
            besides += e.path().filename().string()[0] == '.';
        EXPECT_EQ(besides, 0);
    }
}

TEST_F(imageDrive, names_attributes_and_dates_come_from_the_volume) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-img"));
    const fs::path staging = freshDir("-staging");
    std::ofstream(staging / "f") << "12345";
    ASSERT_TRUE(putFile(image, staging / "f", "/Long Name File.text"));
    ASSERT_TRUE(putFile(image, staging / "f", "/LOCKED.TXT"));
    ASSERT_TRUE(putFile(image, staging / "f", "/SECRET.TXT"));
    ASSERT_EQ(tool({"mattrib", "-i", image.at(), "+r", "::/LOCKED.TXT"}).status, 0);
    ASSERT_EQ(tool({"mattrib", "-i", image.at(), "+h", "::/SECRET.TXT"}).status, 0);
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    const std::string listing = command("dir d:\\");
    EXPECT_EQ(dirNames(listing), (std::vector<std::string>{"LOCKED.TXT", "LONGNA~1.TEX"})) << listing;
    EXPECT_EQ(dirNames(listing), sorted(mdirNames(image, "/")));
    EXPECT_EQ(command("type d:\\longna~1.tex"), "12345");
    int status = 0;
    EXPECT_NE(command("del d:\\locked.txt", &status).find("Access denied"), std::string::npos);
    EXPECT_EQ(command("copy c:\\nothing d:\\"), "File not found - c:\\nothing\n        0 file(s) copied\n");
    write("c/NEW.TXT", "new");
    EXPECT_NE(command("copy c:\\new.txt d:\\locked.txt", &status).find("Access denied"), std::string::npos);
    EXPECT_EQ(fileIn(image, "/LOCKED.TXT"), "12345");
    // A copy keeps its source's date and time (to the minute, as the volume lists it).
    struct stat st {};
    ASSERT_EQ(::stat((root / "c/NEW.TXT").c_str(), &st), 0);
    command("copy c:\\new.txt d:\\", &status);
    ASSERT_EQ(status, 0);
    FindRecord record {};
    ASSERT_EQ(dos().findFirst("D:\\NEW.TXT", 0, &record), 0);
    std::time_t t = st.st_mtime;
    std::tm tm {};
    localtime_r(&t, &tm);
    EXPECT_EQ(record.time >> 5, (tm.tm_hour << 6) | tm.tm_min);
    EXPECT_EQ(record.size, 3u);
}

TEST_F(imageDrive, a_full_volume_says_so_and_leaves_the_image_as_it_was) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-img"));
    const fs::path staging = freshDir("-staging");
    // Fill the floppy (1 457 664 bytes free) but for three clusters.
    std::ofstream(staging / "big", std::ios::binary) << std::string(1457664 - 3 * 512, 'x');
    ASSERT_TRUE(putFile(image, staging / "big", "/BIG.DAT"));
    const std::string before = checksum(image.file);
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    write("c/TOOBIG.BIN", std::string(8000, 'y'));
    // Each fits the free bytes alone; the second does not fit after the first (clusters).
    write("c/TWO/A.BIN", std::string(1000, 'a'));
    write("c/TWO/B.BIN", std::string(1000, 'b'));
    int status = 0;
    EXPECT_NE(command("copy c:\\toobig.bin d:\\", &status).find("Insufficient disk space"), std::string::npos) << out;
    EXPECT_NE(status, 0);
    EXPECT_EQ(checksum(image.file), before);
    const std::string two = command("copy c:\\two\\*.* d:\\", &status) + command("dir d:\\");
    EXPECT_NE(two.find("Insufficient disk space"), std::string::npos) << two;
    EXPECT_NE(status, 0);
    EXPECT_EQ(checksum(image.file), before) << "the first file goes with the failed command";
    EXPECT_EQ(fileIn(image, "/A.BIN"), "<missing>");
    EXPECT_EQ(fsckProblems(image), "");
    // The drive goes on working.
    write("c/SMALL.TXT", "s");
    EXPECT_EQ(command("copy c:\\small.txt d:\\", &status), "        1 file(s) copied\n");
    EXPECT_EQ(fileIn(image, "/SMALL.TXT"), "s");
}

TEST_F(imageDrive, the_lines_a_program_runs_before_it_waits_land_together_or_not_at_all) {
    // A copy procedure runs several "copy" lines and then waits for the user: the image takes
    // all of them when the program waits, or none when one of them failed.
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = fat16Disk(freshDir("-img"));
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    write("c/ONE.DRV", "one");
    write("c/TWO.DRV", "two");
    const std::string before = checksum(image.file);
    EXPECT_EQ(dos().runCommandLine("copy c:\\one.drv d:\\"), 0);
    EXPECT_EQ(dos().runCommandLine("copy c:\\two.drv d:\\"), 0);
    EXPECT_EQ(checksum(image.file), before) << "nothing lands while the program is still at work";
    dos().settle();
    EXPECT_EQ(fileIn(image, "/ONE.DRV"), "one");
    EXPECT_EQ(fileIn(image, "/TWO.DRV"), "two");

    const std::string done = checksum(image.file);
    write("c/THREE.DRV", "three");
    EXPECT_EQ(dos().runCommandLine("copy c:\\three.drv d:\\"), 0);
    EXPECT_NE(dos().runCommandLine("copy c:\\missing.drv d:\\"), 0);
    dos().settle();
    EXPECT_EQ(checksum(image.file), done) << "a failed line takes the lines before it back";
    EXPECT_EQ(fileIn(image, "/THREE.DRV"), "<missing>");
    EXPECT_EQ(fsckProblems(image), "");
}

TEST_F(imageDrive, read_only_images_refuse_every_write) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-img"));
    const fs::path staging = freshDir("-staging");
    std::ofstream(staging / "r") << "root readme\r\n";
    std::ofstream(staging / "n", std::ios::binary) << std::string("SZDD\x88\xF0\x27\x33" "AX\x02\0\0\0\xFFok", 17);
    ASSERT_TRUE(putFile(image, staging / "r", "/README"));
    ASSERT_TRUE(putFile(image, staging / "n", "/NOTES._"));
    ASSERT_EQ(tool({"mmd", "-i", image.at(), "::/EMPTY"}).status, 0);
    const std::string before = checksum(image.file);
    ASSERT_EQ(dos().mountImage('B', driveNameOf(image, true)), "");
    write("c/NEW.TXT", "new");
    const char* lines[] = {
        "copy c:\\new.txt b:\\", "copy c:\\new.txt b:\\readme", "copy b:\\readme b:\\copy.txt", "del b:\\readme",
        "md b:\\newdir",         "rd b:\\empty",                "expand b:\\notes._",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        out.clear();
        EXPECT_NE(dos().runCommandLine(line), 0) << out;
    }
    dos().settle();  // the failed lines are done with
    EXPECT_EQ(checksum(image.file), before);
    // Reading works, EXPAND onto a writable drive too.
    EXPECT_EQ(dos().runCommandLine("copy b:\\readme c:\\"), 0);
    dos().settle();
    EXPECT_EQ(read("c/README"), "root readme\r\n");
    EXPECT_EQ(dos().runCommandLine("expand b:\\notes._ c:\\"), 0) << out;
    dos().settle();
    EXPECT_EQ(read("c/NOTES.X"), "ok");
}

TEST_F(imageDrive, a_mounted_image_is_locked_against_a_second_mount_and_other_programs) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = fat16Disk(freshDir("-img"));
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    std::string second = dos().mountImage('E', driveNameOf(image));
    EXPECT_NE(second.find("is in use"), std::string::npos) << second;
    EXPECT_NE(dos().mountImage('E', driveNameOf(image, true)).find("is in use"), std::string::npos);
    // The lock follows the image through a command that writes.
    write("c/X.TXT", "x");
    ASSERT_EQ(dos().runCommandLine("copy c:\\x.txt d:\\"), 0);
    int fd = ::open(image.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "another program cannot lock it";
    ::close(fd);
}

TEST(imageOption, refusals_come_before_anything_runs_and_leave_the_image_alone) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const fs::path dir = freshDir("-images");
    std::string noise(1474560, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(dir / "noise.img", std::ios::binary) << noise;
    Image locked = floppy(freshDir("-locked"));
    Image readOnly = floppy(freshDir("-readonly"));
    ::chmod(readOnly.file.c_str(), 0444);
    Image extended = hardDisk(freshDir("-extended"), "ext.img", "label: dos\\nstart=2048, type=5\\n", 4096, 20000,
                              "16", 1);
    Image dynamic = fixedVhd(freshDir("-dynamic"));
    {
        std::string bytes = readFile(dynamic.file);
        std::string footer = bytes.substr(bytes.size() - 512);
        footer[63] = 3;
        bytes = footer + bytes.substr(0, bytes.size() - 512) + footer;
        std::ofstream(dynamic.file, std::ios::binary) << bytes;
    }
    Image plain = fat16Disk(freshDir("-plain"));
    Image cut = fat16Disk(freshDir("-cut"));
    fs::resize_file(cut.file, 32u << 20);
    fs::path huge = dir / "huge.img";
    sparseFile(huge, dos::LARGEST_FAT_VOLUME + (1u << 20));
    struct Case {
        std::string drive;
        const char* says;
    } cases[] = {
        {(dir / "noise.img").string(), "is not a FAT volume that can be read"},
        {locked.driveArgument, "is in use"},
        {readOnly.driveArgument, "may not be written (add :ro"},
        {extended.file.string() + ":1", "partition 1 is an extended partition"},
        {extended.file.string(), "extended partitions cannot be mounted"},
        {dynamic.driveArgument, "dynamic"},
        {plain.file.string() + ":2", "has no partition 2"},
        {cut.driveArgument, "partition 1 is cut short"},
        {huge.string(), "larger than the largest FAT volume"},
    };
    int holder = ::open(locked.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        dos::ImageName wanted;
        ASSERT_TRUE(dos::parseImageName(c.drive, wanted));
        const std::string before = fs::file_size(wanted.file) < (1u << 30) ? checksum(wanted.file) : "";
        testing_support::RunOptions options;
        options.args = {"--drive", "D=" + c.drive};
        const auto r = runProgram("key esc\n", options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.trace.empty());
        EXPECT_EQ(r.err.rfind("torv2util: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (!before.empty()) {
            EXPECT_EQ(checksum(wanted.file), before);
        }
    }
    ::close(holder);
    // Read-only, the unwritable image mounts.
    testing_support::RunOptions options;
    options.args = {"--drive", "D=" + readOnly.driveArgument + ":ro"};
    EXPECT_EQ(runProgram("key esc\n", options).status, 0);
}

TEST(imageOption, each_copy_procedure_writes_into_each_kind_of_image) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    using namespace install_fixture;
    const fs::path disk = driverDisk();
    // One representative procedure for each image and all of them on the FAT16 disk.
    struct Case {
        Procedure procedure;
        std::vector<std::string> copied;
        const Kind* kind;
    } cases[] = {
        {WORD, {"WORD50/SCREEN.VID"}, &KINDS[0]},
        {WORDPERFECT_50, {"WP/T28X6GR.WPD", "WP/T2800GR.WPD"}, &KINDS[1]},
        {WORDPERFECT_51, {"WP/T21024GR.VRS", "WP/T2800GR.VRS"}, &KINDS[1]},
        {LOTUS_2X, {"LOTUS2X/TORVGR.DRV"}, &KINDS[1]},
        {LOTUS_30, {"LOTUS30/VGAS31CC.VBD", "LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD"}, &KINDS[1]},
        {WORDSTAR, {"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE"}, &KINDS[2]},
        {GEM_800, {"GEMVP/SDT8600.VGA"}, &KINDS[3]},
        {GEM_1024, {"GEMVP/SDT1024.VGA"}, &KINDS[1]},
        {VENTURA, {"GEMVP/SDT1024.VGA", "GEMVP/SDT8600.VGA"}, &KINDS[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure.name) + " into " + c.kind->name);
        const Image image = c.kind->make(freshDir("-image"));
        ASSERT_EQ(tool({"mmd", "-i", image.at(), "::/T"}).status, 0);
        testing_support::RunOptions options;
        options.disk = disk;
        options.args = {"--drive", "C=" + image.driveArgument};
        const auto r = runProgram(c.procedure.keys + "type C:\\T\nkey enter\nkey esc\n", options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(beepCount(r), 0);
        std::vector<std::string> expected;
        for (const auto& f : c.copied) {
            const std::string name = f.substr(f.rfind('/') + 1);
            expected.push_back(name);
            EXPECT_EQ(fileIn(image, "/T/" + name), driverBytes(f)) << name;
        }
        EXPECT_EQ(sorted(mdirNames(image, "/T", true)), sorted(expected));
        EXPECT_EQ(fsckProblems(image), "");
    }
}

TEST(imageOption, kill_9_during_a_copy_leaves_the_image_before_or_after_it) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    using namespace install_fixture;
    // Two large drivers copied by one command: both land or neither does.
    const std::string first(3u << 20, 'p'), second(3u << 20, 'q');
    const fs::path disk = makeDisk({{"WP/T28X6GR.WPD", first}, {"WP/T2800GR.WPD", second}});
    const fs::path dir = freshDir("-image");
    const Image pristine = fat16Disk(dir);
    ASSERT_EQ(tool({"mmd", "-i", pristine.at(), "::/T"}).status, 0);
    const fs::path work = freshDir("-run");
    std::ofstream(work / "script.txt") << WORDPERFECT_50.keys + "type C:\\T\nkey enter\nkey esc\n";
    std::mt19937 random(12345);
    int before = 0, after = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Image image = pristine;
        image.file = dir / "run.img";
        fs::copy_file(pristine.file, image.file, fs::copy_options::overwrite_existing);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(work.c_str()) != 0) _exit(126);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string c = "C=" + image.file.string();
            execl(TORV2UTIL_PATH, TORV2UTIL_PATH, "--no-config", "--headless", "--script", "script.txt", "--disk",
                  disk.c_str(), "--drive", c.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(fsckProblems(image), "");
        const std::string a = fileIn(image, "/T/T28X6GR.WPD"), b = fileIn(image, "/T/T2800GR.WPD");
        const bool none = a == "<missing>" && b == "<missing>";
        const bool both = a == first && b == second;
        EXPECT_TRUE(none || both) << a.size() << " " << b.size();
        before += none;
        after += both;
        // Mounting it again takes the working copy a killed run left.
        dos::ImageName wanted;
        dos::parseImageName(image.file.string(), wanted);
        std::string problem;
        EXPECT_NE(dos::openImageDrive(wanted, problem), nullptr) << problem;
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
    std::printf("kill -9 rounds: %d before the copy, %d after it\n", before, after);
}

TEST(diskOption, a_driver_disk_image_is_read_in_place) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = fat32Disk(freshDir("-image"));
    const fs::path staging = freshDir("-staging");
    std::ofstream(staging / "r") << "The README inside SUB\r\nsecond line\r\n";
    ASSERT_EQ(tool({"mmd", "-i", image.at(), "::/SUB"}).status, 0);
    ASSERT_TRUE(putFile(image, staging / "r", "/SUB/README"));
    const std::string before = checksum(image.file);
    const fs::path tmp = freshDir("-tmp");
    testing_support::RunOptions options;
    options.disk = image.file;
    options.args = {"--machine", "mouse=yes"};
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string viewFile = "key alt+v\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\n";
    const auto r = runProgram(viewFile + "type SUB\\README\nkey enter\ndump view.pgm\nkey esc\nkey esc\n", options);
    unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto view = testing_support::loadDump(r.dir / "view.pgm");
    ASSERT_TRUE(view.valid());
    EXPECT_GT(view.count(24, 80, 615, 95, 15), 20) << "the first line's text in row 6";
    EXPECT_EQ(view.count(24, 112, 615, 431, 15), 0) << "two lines only";
    EXPECT_EQ(checksum(image.file), before) << "the image is never written";
    EXPECT_TRUE(fs::is_empty(tmp)) << "nothing is extracted";
}

TEST(diskOption, a_large_sparse_image_is_read_where_it_lies) {
    // A 3 GB image, almost all of it holes: nothing of it is copied anywhere, so TMPDIR stays
    // empty and no more disk is taken than the image itself takes.
    SKIP_WITHOUT_IMAGE_TOOLS();
    const fs::path dir = freshDir("-sparse");
    const fs::path file = dir / "big.img";
    sparseFile(file, uint64_t{3} << 30);
    ASSERT_EQ(tool({"mkfs.fat", "-F", "32", file.string()}).status, 0);
    auto allocated = [](const fs::path& f) {
        struct stat st {};
        return ::stat(f.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
    };
    const uint64_t before = allocated(file);
    ASSERT_LT(before, uint64_t{64} << 20) << "the image should be sparse";
    const fs::path tmp = freshDir("-tmp");
    testing_support::RunOptions options;
    options.disk = file;
    setenv("TMPDIR", tmp.c_str(), 1);
    const auto r = runProgram("key esc\n", options);
    unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp)) << "nothing is extracted";
    EXPECT_EQ(allocated(file), before);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"big.img"}) << "no copy beside the image";
}

TEST(diskOption, a_damaged_image_stops_before_anything_runs) {
    const fs::path dir = freshDir("-image");
    std::ofstream(dir / "bad.img", std::ios::binary) << std::string(4096, '\x5A');
    testing_support::RunOptions options;
    options.disk = dir / "bad.img";
    const auto r = runProgram("key esc\n", options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.trace.empty());
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.rfind("torv2util: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("is not a FAT volume that can be read"), std::string::npos) << r.err;
}
