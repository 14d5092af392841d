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

#include "platform/dos/image_drive.h"
#include "support/dos_fixture.h"
#include "support/images.h"
#include "support/install_fixture.h"

namespace fs = std::filesystem;
using namespace test_images;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runProgram;

namespace {

// A way to make a test image. The name goes into traces and directory names; `make` builds the
// image in the directory it is given and returns where the volume lies.
struct Kind {
    const char* name;
    Image (*make)(const fs::path&);
};
// Builds the same disk as fat32Disk() but describes its second partition, so that the tools and
// the drive both look there.
Image fat32SecondPartition(const fs::path& dir) {
    Image i = fat32Disk(dir);
    // Sectors 83968 to 131072 of 512 bytes: the volume starts 41 MiB into the file and is 47104
    // sectors, or 23 MiB, long.
    i.offset = 83968 * 512;
    i.volumeBytes = (131072 - 83968) * 512;
    i.driveArgument = i.file.string() + ":2";
    return i;
}
// Logical drives are numbered from 5, whatever the number of primary partitions, so 5 is the first
// in the chain and 6 the second.
Image firstLogicalDrive(const fs::path& dir) { return logicalDisk(dir, 5); }
Image secondLogicalDrive(const fs::path& dir) { return logicalDisk(dir, 6); }
// The copy procedure test picks entries by index, so a new kind belongs at the end; one put in
// between would change which image each procedure writes into.
const Kind KINDS[] = {
    {"floppy", floppy},
    {"fat16", fat16Disk},
    {"fat32", fat32Disk},
    {"fat32-partition2", fat32SecondPartition},
    {"vhd", fixedVhd},
    {"logical-fat16", firstLogicalDrive},
    {"logical-fat12", secondLogicalDrive},
};

// Parses the image's own drive argument and then sets the read-only flag from the parameter, which
// replaces what a suffix would have said. A name that does not parse fails the test but still
// returns a value.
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
        // A last line without a newline ends at the end of the text; `start` then lies past it and
        // the loop stops.
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        // A file line has its name in columns 0 to 7, a blank in column 8 and its extension in
        // columns 9 to 11. Headings and totals that start with a blank, and lines too short for
        // these columns, are passed over.
        if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        // "README   TXT" with its size behind it gives the base "README" and the extension "TXT",
        // joined to README.TXT. A blank extension, as a directory such as APPS has, leaves the
        // base without a dot.
        std::string base = trim(line.substr(0, 8)), ext = trim(line.substr(9, 3));
        // The two entries a subdirectory has for itself and its parent are not files the tests put
        // there.
        if (base == "." || base == "..") continue;
        names.push_back(ext.empty() ? base : base + "." + ext);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Works on its own copy, so a list straight from a call can be compared without naming it first.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Gives the tests on a mounted machine a suite name of their own; the set-up is that of
// DosMachine.
class imageDrive : public DosMachine {};

}  // namespace

TEST(parseImageName, takes_partition_and_read_only_suffixes) {
    const fs::path dir = freshDir("");
    // One byte is enough: parsing asks whether the file exists and does not look for a volume in
    // it.
    std::ofstream(dir / "d.img") << "x";
    fs::create_directories(dir / "folder");
    // `image` is what parseImageName() should return. The rows cover the limits of the partition
    // number: 132 is taken, while 133, 0 and the zero-led 05 are not read as suffixes. The whole
    // text is then a file name, and no such file exists. A folder and a missing file are no images
    // either.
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
        {(dir / "d.img:5").string(), true, (dir / "d.img").string(), 5, false},
        {(dir / "d.img:132:ro").string(), true, (dir / "d.img").string(), 132, true},
        {(dir / "d.img:133").string(), false, (dir / "d.img:133").string(), 0, false},
        {(dir / "d.img:0").string(), false, (dir / "d.img:0").string(), 0, false},
        {(dir / "d.img:05").string(), false, (dir / "d.img:05").string(), 0, false},
        {(dir / "folder").string(), false, (dir / "folder").string(), 0, false},
        {(dir / "missing.img").string(), false, (dir / "missing.img").string(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dos::ImageName wanted;
        EXPECT_EQ(dos::parseImageName(c.text, wanted), c.image);
        // For a refused name the return value is the whole check; the other fields are compared
        // for accepted names alone.
        if (!c.image) continue;
        EXPECT_EQ(wanted.file.string(), c.file);
        EXPECT_EQ(wanted.partition, c.partition);
        EXPECT_EQ(wanted.readOnly, c.readOnly);
    }
}

TEST_F(imageDrive, shell_commands_write_every_kind_of_image_and_the_tools_read_it_back) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    // The length is given because the data holds a NUL: 12 bytes, up to " tai". CR LF and 0x1A,
    // the end-of-file mark of DOS text files, would show up a copy made in text mode.
    const std::string binary = std::string("MZ\0\x01\xFF\r\n\x1A tail", 12);
    write("c/SRC/DRIVER.BIN", binary);
    write("c/SRC/README.TXT", "readme\r\n");
    write("c/SRC/GONE.TMP", "soon deleted");
    for (const Kind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        // Each kind gets a directory to itself, so the search for leftovers at the end of the
        // round sees nothing from another image.
        const Image image = kind.make(freshDir(std::string("-") + kind.name));
        // mountImage() returns an empty string on success and the reason otherwise. From the
        // second round on, this puts the new image in the place of the one before.
        ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
        int status = 0;
        EXPECT_EQ(command("md d:\\apps", &status), "");
        EXPECT_EQ(status, 0);
        command("md d:\\apps\\empty", &status);
        EXPECT_EQ(status, 0);
        const std::string copied = command("copy c:\\src\\*.* d:\\apps", &status);
        EXPECT_EQ(status, 0) << copied;
        // DRIVER.BIN, README.TXT and GONE.TMP. The last is there to be deleted again, just as the
        // directory EMPTY is there to be removed.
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
        // The same file typed from the image and from the folder has to give the same text, which
        // avoids spelling out how TYPE shows it.
        EXPECT_EQ(command("type d:\\apps\\readme.txt"), command("type c:\\src\\readme.txt"));

        const std::string listing = command("dir d:\\apps", &status);
        EXPECT_EQ(status, 0);
        // The listing of the program and that of mtools are read into the same form, so the two
        // can be compared without a fixed list.
        EXPECT_EQ(dirNames(listing), sorted(mdirNames(image, "/APPS"))) << listing;
        EXPECT_EQ(dirNames(command("dir d:\\")), sorted(mdirNames(image, "/")));
        EXPECT_EQ(sorted(mdirNames(image, "/")), (std::vector<std::string>{"APPS", "SECOND.BIN", "TOP.TXT"}));

        EXPECT_EQ(fileIn(image, "/APPS/DRIVER.BIN"), binary);
        EXPECT_EQ(fileIn(image, "/APPS/README.TXT"), "readme\r\n");
        EXPECT_EQ(fileIn(image, "/SECOND.BIN"), binary);
        // fileIn() answers "<missing>" for a file that is not there, which tells it apart from an
        // empty one.
        EXPECT_EQ(fileIn(image, "/APPS/GONE.TMP"), "<missing>");
        EXPECT_EQ(fsckProblems(image), "");
        // No working copy is left beside the image.
        int besides = 0;
        // Working copies have names that begin with a dot, so counting such names finds one left
        // behind.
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
    // This long name has to be reached through its 8.3 form: blanks dropped, six letters, ~1 and
    // an extension cut to three, which gives LONGNA~1.TEX.
    ASSERT_TRUE(putFile(image, staging / "f", "/Long Name File.text"));
    ASSERT_TRUE(putFile(image, staging / "f", "/LOCKED.TXT"));
    ASSERT_TRUE(putFile(image, staging / "f", "/SECRET.TXT"));
    // The attributes are set with mtools before the image is mounted, so the drive has to read
    // them from the directory entries.
    ASSERT_EQ(tool({"mattrib", "-i", image.at(), "+r", "::/LOCKED.TXT"}).status, 0);
    ASSERT_EQ(tool({"mattrib", "-i", image.at(), "+h", "::/SECRET.TXT"}).status, 0);
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    const std::string listing = command("dir d:\\");
    // SECRET.TXT is hidden and missing from the list, while the read-only LOCKED.TXT is shown like
    // an ordinary file.
    EXPECT_EQ(dirNames(listing), (std::vector<std::string>{"LOCKED.TXT", "LONGNA~1.TEX"})) << listing;
    EXPECT_EQ(dirNames(listing), sorted(mdirNames(image, "/")));
    EXPECT_EQ(command("type d:\\longna~1.tex"), "12345");
    int status = 0;
    EXPECT_NE(command("del d:\\locked.txt", &status).find("Access denied"), std::string::npos);
    EXPECT_EQ(command("copy c:\\nothing d:\\"), "File not found - c:\\nothing\n        0 file(s) copied\n");
    write("c/NEW.TXT", "new");
    // The read-only attribute guards against being overwritten as well as deleted; the content is
    // read back to prove it.
    EXPECT_NE(command("copy c:\\new.txt d:\\locked.txt", &status).find("Access denied"), std::string::npos);
    EXPECT_EQ(fileIn(image, "/LOCKED.TXT"), "12345");
    // A copy keeps its source's date and time (to the minute, as the volume lists it).
    struct stat st {};
    ASSERT_EQ(::stat((root / "c/NEW.TXT").c_str(), &st), 0);
    command("copy c:\\new.txt d:\\", &status);
    ASSERT_EQ(status, 0);
    // The search goes through the DOS interface, so the time arrives in the packed form a DOS
    // program gets.
    FindRecord record{};
    ASSERT_EQ(dos().findFirst("D:\\NEW.TXT", 0, &record), 0);
    std::time_t t = st.st_mtime;
    std::tm tm{};
    // FAT volumes hold local time, so the source's time is converted to local time before the two
    // are compared.
    localtime_r(&t, &tm);
    // A packed DOS time has the seconds in its low 5 bits, then 6 bits of minutes, then the hours.
    // Shifting by 5 drops the seconds: 13:45 becomes 13 * 64 + 45 = 877 on both sides.
    EXPECT_EQ(record.time >> 5, (tm.tm_hour << 6) | tm.tm_min);
    EXPECT_EQ(record.size, 3u);
}

TEST_F(imageDrive, a_full_volume_says_so_and_leaves_the_image_as_it_was) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-img"));
    const fs::path staging = freshDir("-staging");
    // Fill the floppy (1 457 664 bytes free) but for three clusters.
    std::ofstream(staging / "big", std::ios::binary) << std::string(1457664 - 3 * 512, 'x');
    // In clusters of 512 bytes the floppy has 1457664 / 512 = 2847 free; the file takes 2844 of
    // them.
    ASSERT_TRUE(putFile(image, staging / "big", "/BIG.DAT"));
    const std::string before = checksum(image.file);
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    // 8000 bytes against the 1536 that are left: this file cannot fit even by itself.
    write("c/TOOBIG.BIN", std::string(8000, 'y'));
    // Each fits the free bytes alone; the second does not fit after the first (clusters).
    write("c/TWO/A.BIN", std::string(1000, 'a'));
    // 1000 bytes take two clusters. A.BIN leaves one of the three, and B.BIN needs two.
    write("c/TWO/B.BIN", std::string(1000, 'b'));
    int status = 0;
    EXPECT_NE(command("copy c:\\toobig.bin d:\\", &status).find("Insufficient disk space"), std::string::npos) << out;
    EXPECT_NE(status, 0);
    EXPECT_EQ(checksum(image.file), before);
    const std::string two = command("copy c:\\two\\*.* d:\\", &status) + command("dir d:\\");
    EXPECT_NE(two.find("Insufficient disk space"), std::string::npos) << two;
    EXPECT_NE(status, 0);
    // The image is compared byte by byte through its checksum, so even a changed directory entry
    // or FAT sector would be noticed.
    EXPECT_EQ(checksum(image.file), before) << "the first file goes with the failed command";
    EXPECT_EQ(fileIn(image, "/A.BIN"), "<missing>");
    EXPECT_EQ(fsckProblems(image), "");
    // The drive goes on working.
    write("c/SMALL.TXT", "s");
    // Two commands have failed by now; a small copy must still fit the three free clusters and
    // land.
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
    // runCommandLine() leaves its result pending, whereas the tests that use command() find theirs
    // in the image straight away. That difference is what this test rests on.
    EXPECT_EQ(dos().runCommandLine("copy c:\\one.drv d:\\"), 0);
    EXPECT_EQ(dos().runCommandLine("copy c:\\two.drv d:\\"), 0);
    EXPECT_EQ(checksum(image.file), before) << "nothing lands while the program is still at work";
    // settle() stands for the moment the program waits for the user; both files reach the image
    // here.
    dos().settle();
    EXPECT_EQ(fileIn(image, "/ONE.DRV"), "one");
    EXPECT_EQ(fileIn(image, "/TWO.DRV"), "two");

    // The second batch starts from the image as the first one left it, so the checksum to return
    // to is this one and not `before`.
    const std::string done = checksum(image.file);
    write("c/THREE.DRV", "three");
    EXPECT_EQ(dos().runCommandLine("copy c:\\three.drv d:\\"), 0);
    // THREE.DRV was copied without an error; it is this line's failure that takes it back at
    // settle().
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
    // A compressed file that EXPAND turns into NOTES.X with the content "ok", as the end of the
    // test shows. The length 17 is given because the data has NULs in it.
    std::ofstream(staging / "n", std::ios::binary) << std::string(
        "SZDD\x88\xF0\x27\x33"
        "AX\x02\0\0\0\xFFok",
        17);
    ASSERT_TRUE(putFile(image, staging / "r", "/README"));
    ASSERT_TRUE(putFile(image, staging / "n", "/NOTES._"));
    // RD refuses a directory with something in it, so this one is empty: the refusal below is then
    // due to the read-only mount.
    ASSERT_EQ(tool({"mmd", "-i", image.at(), "::/EMPTY"}).status, 0);
    const std::string before = checksum(image.file);
    ASSERT_EQ(dos().mountImage('B', driveNameOf(image, true)), "");
    write("c/NEW.TXT", "new");
    // One line for each way of changing the drive: a new file, an overwritten one, a copy within
    // the drive, DEL, MD, RD of an empty directory, and EXPAND without a target, which would write
    // beside its source.
    const char* lines[] = {
        "copy c:\\new.txt b:\\",
        "copy c:\\new.txt b:\\readme",
        "copy b:\\readme b:\\copy.txt",
        "del b:\\readme",
        "md b:\\newdir",
        "rd b:\\empty",
        "expand b:\\notes._",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Emptied for each line, so that a failure shows the output of that line alone.
        out.clear();
        EXPECT_NE(dos().runCommandLine(line), 0) << out;
    }
    dos().settle();  // the failed lines are done with
    EXPECT_EQ(checksum(image.file), before);
    // Reading works, EXPAND onto a writable drive too.
    EXPECT_EQ(dos().runCommandLine("copy b:\\readme c:\\"), 0);
    dos().settle();
    // Reading from the image into a folder is the path that must stay open; the line break has to
    // arrive as CR LF.
    EXPECT_EQ(read("c/README"), "root readme\r\n");
    EXPECT_EQ(dos().runCommandLine("expand b:\\notes._ c:\\"), 0) << out;
    dos().settle();
    EXPECT_EQ(read("c/NOTES.X"), "ok");
}

TEST_F(imageDrive, a_mounted_image_is_locked_against_a_second_mount_and_other_programs) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = fat16Disk(freshDir("-img"));
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    // The same process asks a second time under another letter. The refusal shows that the lock
    // holds between two mounts of one machine too.
    std::string second = dos().mountImage('E', driveNameOf(image));
    EXPECT_NE(second.find("is in use"), std::string::npos) << second;
    // Asking for read-only access does not help while the image is mounted for writing.
    EXPECT_NE(dos().mountImage('E', driveNameOf(image, true)).find("is in use"), std::string::npos);
    // The lock follows the image through a command that writes.
    write("c/X.TXT", "x");
    ASSERT_EQ(dos().runCommandLine("copy c:\\x.txt d:\\"), 0);
    // flock() belongs to the open file, not to the process, so a second open() in this process
    // competes for the lock as another program would. LOCK_NB makes the call fail at once instead
    // of waiting.
    int fd = ::open(image.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "another program cannot lock it";
    ::close(fd);
}

TEST(imageOption, refusals_come_before_anything_runs_and_leave_the_image_alone) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const fs::path dir = freshDir("-images");
    std::string noise(1474560, '\0');
    // The bytes are computed from their position, so the noise is the same in each run. The file
    // has the size of a 1.44 MB floppy, which leaves its content as the reason for the refusal.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(dir / "noise.img", std::ios::binary) << noise;
    Image locked = floppy(freshDir("-locked"));
    Image readOnly = floppy(freshDir("-readonly"));
    ::chmod(readOnly.file.c_str(), 0444);
    // The one partition is of type 5, an extended partition, and nothing lies in it. It serves
    // three cases: asked for as :1, with no number, and as :5, the first logical drive.
    Image extended =
        hardDisk(freshDir("-extended"), "ext.img", "label: dos\\nstart=2048, type=5\\n", 4096, 20000, "16", 1);
    Image dynamic = fixedVhd(freshDir("-dynamic"));
    {
        // The whole file is read before it is opened for writing, since opening it that way
        // empties it.
        std::string bytes = readFile(dynamic.file);
        std::string footer = bytes.substr(bytes.size() - 512);
        // A VHD keeps a big-endian disk type in bytes 60 to 63 of its footer; 3 means dynamic.
        // Such a disk also begins with a copy of the footer, so one is put in front. The block
        // table that should go with it is absent, and qemu-img cannot open the result.
        footer[63] = 3;
        bytes = footer + bytes.substr(0, bytes.size() - 512) + footer;
        std::ofstream(dynamic.file, std::ios::binary) << bytes;
    }
    Image plain = fat16Disk(freshDir("-plain"));
    Image cut = fat16Disk(freshDir("-cut"));
    // 32 MiB is less than partition 1 needs, while the partition table at the front stays whole
    // and still gives the full size.
    fs::resize_file(cut.file, 32u << 20);
    fs::path huge = dir / "huge.img";
    // One MiB above the limit. The file is sparse, so its size is there without the disk space.
    sparseFile(huge, dos::LARGEST_FAT_VOLUME + (1u << 20));
    // `drive` is the part of the option after "D=", and `says` a part of the message expected.
    struct Case {
        std::string drive;
        const char* says;
    } cases[] = {
        {(dir / "noise.img").string(), "is not a FAT volume that can be read"},
        {locked.driveArgument, "is in use"},
        {readOnly.driveArgument, "may not be written (add :ro"},
        {extended.file.string() + ":1", "partition 1 is an extended partition"},
        {extended.file.string(), "nor does its extended partition hold a FAT logical drive"},
        {extended.file.string() + ":5", "has no partition 5"},
        {dynamic.driveArgument, "it is a dynamic VHD that qemu-img cannot open"},
        {plain.file.string() + ":2", "has no partition 2"},
        {cut.driveArgument, "partition 1 is cut short"},
        {huge.string(), "larger than the largest FAT volume"},
    };
    // A shared lock is enough to keep a mount that wants to write out. It is held until the loop
    // is done and affects the floppy in locked.img's place alone, as each image has its own
    // directory.
    int holder = ::open(locked.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        dos::ImageName wanted;
        ASSERT_TRUE(dos::parseImageName(c.drive, wanted));
        // Summing the huge sparse file would mean reading it through, so files of 1 GiB and more
        // get an empty sum, and the comparison at the end is passed over for them.
        const std::string before = fs::file_size(wanted.file) < (1u << 30) ? checksum(wanted.file) : "";
        testing_support::RunOptions options;
        options.args = {"--drive", "D=" + c.drive};
        const auto r = runProgram("key esc\n", options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.trace.empty());
        // rfind() from position 0 can match at the very start only, so this asks whether the
        // message begins with the program's name.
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
    // The same file was refused above for want of :ro, so the suffix is what makes the difference.
    options.args = {"--drive", "D=" + readOnly.driveArgument + ":ro"};
    EXPECT_EQ(runProgram("key esc\n", options).status, 0);
}

// An unpartitioned 40 MB FAT32 volume (a superfloppy).
Image fat32Volume(const fs::path& dir) {
    // The volume starts at offset 0 because there is no partition table. The drive argument stays
    // empty until the file has been formatted.
    Image i{dir / "fat32vol.img", 0, 40u << 20, ""};
    sparseFile(i.file, i.volumeBytes);
    // One sector per cluster is needed here: 40 MiB are 81920 sectors, enough for the 65525
    // clusters FAT32 must have, while two sectors per cluster would give 40960 at most.
    Tool t = tool({"mkfs.fat", "-F", "32", "-s", "1", i.file.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    i.driveArgument = i.file.string();
    return i;
}

// A boot sector field overwritten with a little-endian value of `bytes` bytes.
void patchBootSector(const Image& i, unsigned field, unsigned bytes, uint64_t value) {
    // Opened for reading and writing, which keeps the rest of the file; opened for writing alone
    // it would be emptied.
    std::fstream f(i.file, std::ios::binary | std::ios::in | std::ios::out);
    // The field is counted from the start of the volume, so the same offsets serve a floppy and a
    // partition inside a disk.
    f.seekp(static_cast<std::streamoff>(i.offset + field));
    // The low byte goes first: 2881 is 0x0B41, so two bytes are written as 0x41 and 0x0B.
    for (unsigned b = 0; b < bytes; ++b) f.put(static_cast<char>((value >> (8 * b)) & 0xFF));
}

TEST(imageOption, a_boot_sector_that_does_not_describe_a_volume_that_fits_is_refused_and_left_alone) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    // One field to overwrite. The offsets are those of the FAT boot sector: 11 bytes per sector,
    // 13 sectors per cluster, 14 reserved sectors, 17 root entries, 19 and 32 the size in 16 and
    // 32 bits, 22 and 36 the FAT size for FAT12/16 and FAT32, 40 the FAT in use, 44 the root
    // cluster.
    struct Patch {
        unsigned field, bytes;
        uint64_t value;
    };
    // Some values at work: 2881 sectors make 1475072 bytes, 512 more than the floppy image has.
    // 4096-byte sectors with 32 to a cluster make 128 KB. With 64 sectors to a cluster, the 81920
    // sectors of the FAT32 volume allow 1280 clusters at most, and 1259 are left after the
    // reserved sectors and FATs.
    struct Case {
        const char* name;
        Image (*make)(const fs::path&);
        // Some refusals need several fields. A 16-bit size of 0 sends the reader to the 32-bit
        // one, so "no size" clears both. A 16-bit FAT size of 0 marks a FAT32 layout, which is why
        // a floppy patched that way is reported as FAT32.
        std::vector<Patch> patches;
        const char* says;
    } cases[] = {
        // FAT-size 0x7FFFFFFF: the tools would write FATs far past the image's end.
        {"fat32 FAT size 0x7FFFFFFF", fat32Volume, {{36, 4, 0x7FFFFFFF}}, "no space for any data clusters"},
        {"fat32 partition FAT size 0x7FFFFFFF", fat32Disk, {{36, 4, 0x7FFFFFFF}}, "partition 1: its boot sector"},
        {"fat32 root cluster 0", fat32Volume, {{44, 4, 0}}, "a root directory outside the volume"},
        {"fat32 root cluster past the end", fat32Volume, {{44, 4, 0x0FFFFFF0}}, "a root directory outside the volume"},
        {"fat32 with too few clusters", fat32Volume, {{13, 1, 64}}, "FAT32 with 1259 clusters, fewer than 65525"},
        {"fat32 with a fixed root directory", fat32Volume, {{17, 2, 512}}, "FAT32 with a fixed root directory"},
        {"fat32 using a FAT it lacks", fat32Volume, {{40, 2, 0x83}}, "a FAT in use that it does not have"},
        {"fat32 FAT too small", fat32Volume, {{36, 4, 8}}, "a FAT too small for its"},
        {"floppy without a size", floppy, {{19, 2, 0}, {32, 4, 0}}, "(no size)"},
        {"floppy larger than the image", floppy, {{19, 2, 2881}}, "it is truncated (1474560 of 1475072 bytes)"},
        {"floppy FAT size 0", floppy, {{22, 2, 0}}, "FAT32 with a fixed root directory"},
        {"floppy no FAT size at all", floppy, {{22, 2, 0}, {17, 2, 0}, {36, 4, 0}}, "a FAT of no size"},
        {"floppy FAT too small", floppy, {{22, 2, 1}}, "a FAT too small for its"},
        {"floppy without a root directory", floppy, {{17, 2, 0}}, "no root directory"},
        {"floppy root directory past the end", floppy, {{17, 2, 0xFFFF}}, "no space for any data clusters"},
        {"floppy reserved sectors past the end", floppy, {{14, 2, 0xFFFF}}, "no space for any data clusters"},
        {"floppy clusters of 128 KB", floppy, {{11, 2, 4096}, {13, 1, 32}}, "clusters of more than 64 KB"},
        {"fat16 with too many clusters",
         fat16Disk,
         {{13, 1, 1}, {22, 2, 255}},
         "FAT16 with 128478 clusters, more than 65524"},
        {"fat16 larger than its partition",
         fat16Disk,
         {{19, 2, 0}, {32, 4, 129024 + 8}},
         "holds a FAT volume larger than the partition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that patches do not add up.
        const Image image = c.make(freshDir("-image"));
        for (const Patch& p : c.patches) patchBootSector(image, p.field, p.bytes, p.value);
        // Taken after the patches: the damaged image is what has to stay as it is.
        const std::string before = checksum(image.file);
        const auto size = fs::file_size(image.file);
        testing_support::RunOptions options;
        options.args = {"--drive", "D=" + image.driveArgument};
        // If the mount were accepted, this script would write a file to D:, so a missed refusal
        // would show in the image as well as in the exit status.
        const auto r = runProgram(
            "key alt+d\ntype copy a:\\readme d:\\new.txt\nkey enter\ntype exit\nkey enter\nkey esc\n", options);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.trace.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find("cannot be mounted"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // (A grown image is not read back: it would be a terabyte.)
        ASSERT_EQ(fs::file_size(image.file), size);
        EXPECT_EQ(checksum(image.file), before);
    }
}

// The DOS shell's COPY onto a volume that fills: what DOS does.
TEST(imageOption, a_copy_that_fills_the_volume_keeps_the_whole_files_before_it_and_says_so) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    // The copy is typed into the program's shell here, and the files before the one that fails
    // stay. In a_full_volume_says_so_and_leaves_the_image_as_it_was, a COPY run through command()
    // loses them.
    const Image image = floppy(freshDir("-image"));
    const fs::path disk = freshDir("-disk");
    std::string files[3];
    for (int n = 0; n < 3; ++n) {
        // 600 KiB are 614400 bytes. Two files take 1228800 of the 1457664 free, and the 228864
        // left are too few for the third.
        files[n] = std::string(600u << 10, static_cast<char>('1' + n));
        // Puts one marker at a different place in each file: M1 begins "x11", M2 "2x2" and M3
        // "33x". Files mixed up or shifted would not compare equal.
        files[n][n] = 'x';
        std::ofstream(disk / ("M" + std::to_string(n + 1) + ".BIN"), std::ios::binary) << files[n];
    }
    testing_support::RunOptions options;
    options.disk = disk;
    options.args = {"--drive", "L=" + image.driveArgument};
    const auto r = runProgram(
        "key alt+d\ntype copy a:\\m*.bin l:\\\nkey enter\ntype dir l:\\\nkey enter\ntype exit\nkey enter\nkey esc\n",
        options);
    EXPECT_EQ(r.status, 0) << r.err;
    // M3.BIN is named, as COPY prints a name before it writes the file, but it is not counted. The
    // program itself ends with status 0, since a full disk is the command's failure and not its
    // own.
    EXPECT_NE(r.out.find("A:\\M1.BIN\nA:\\M2.BIN\nA:\\M3.BIN\nInsufficient disk space\n        2 file(s) copied\n"),
              std::string::npos)
        << r.out;
    // DIR shows the two files the message counts, and the volume holds them whole.
    EXPECT_EQ(dirNames(r.out.substr(r.out.find(" Directory of L:\\"))), (std::vector<std::string>{"M1.BIN", "M2.BIN"}))
        << r.out;
    EXPECT_EQ(sorted(mdirNames(image, "/", true)), (std::vector<std::string>{"M1.BIN", "M2.BIN"}));
    EXPECT_EQ(fileIn(image, "/M1.BIN"), files[0]);
    EXPECT_EQ(fileIn(image, "/M2.BIN"), files[1]);
    EXPECT_EQ(fsckProblems(image), "");
    // 2880 sectors of 512 bytes, the size the floppy had at the start.
    EXPECT_EQ(fs::file_size(image.file), 1474560u);
}

TEST(imageOption, a_file_the_tools_cannot_fit_leaves_the_file_it_was_to_replace) {
    // The free bytes suffice but the clusters do not, so the tools themselves find the volume
    // full, after they have already removed the file being replaced: it comes back, and the
    // files copied before it stay.
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-image"));
    const fs::path staging = freshDir("-staging");
    // Leaves 5 of the 2847 clusters free; the old X.TXT then takes one of them.
    std::ofstream(staging / "big", std::ios::binary) << std::string(1457664 - 5 * 512, 'b');
    std::ofstream(staging / "x") << "the old X";
    ASSERT_TRUE(putFile(image, staging / "big", "/BIG.DAT"));
    ASSERT_TRUE(putFile(image, staging / "x", "/X.TXT"));  // four clusters are left
    const fs::path c = freshDir("-c");
    // Each file holds the first letter of its name, one byte that still takes a whole cluster.
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) std::ofstream(c / name) << name[0];
    // After A, B and C one cluster is free, and removing the old X.TXT frees a second. 1500 bytes
    // need three.
    std::ofstream(c / "X.TXT") << std::string(1500, 'n');  // three clusters where one is freed
    testing_support::RunOptions options;
    options.args = {"--drive", "C=" + c.string(), "--drive", "D=" + image.driveArgument};
    const auto r = runProgram("key alt+d\ntype copy c:\\*.* d:\\\nkey enter\ntype exit\nkey enter\nkey esc\n", options);
    EXPECT_EQ(r.status, 0) << r.err;
    // X.TXT comes last, so the three files before it are counted and the failure is its own.
    EXPECT_NE(r.out.find("C:\\X.TXT\nInsufficient disk space\n        3 file(s) copied\n"), std::string::npos) << r.out;
    EXPECT_EQ(fileIn(image, "/A.BIN"), "A");
    EXPECT_EQ(fileIn(image, "/C.BIN"), "C");
    EXPECT_EQ(fileIn(image, "/X.TXT"), "the old X");
    EXPECT_EQ(fsckProblems(image), "");
}

TEST_F(imageDrive, a_command_never_changes_the_size_of_the_image) {
    // Another program cuts the mounted image short: the tools would write the new file past its
    // end. That working copy goes, and the image keeps its size and bytes.
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(freshDir("-img"));
    ASSERT_EQ(dos().mountImage('D', driveNameOf(image)), "");
    // The lock does not prevent this, because flock() binds only programs that ask for it.
    fs::resize_file(image.file, 64u << 10);
    // Summed after the cut: the shortened image is what the failed command has to leave.
    const std::string before = checksum(image.file);
    // 200 KiB cannot lie within the 64 KiB that remain, so writing the file would have to make the
    // image longer.
    write("c/LARGE.BIN", std::string(200u << 10, 'L'));
    int status = 0;
    const std::string said = command("copy c:\\large.bin d:\\", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("0 file(s) copied"), std::string::npos) << said;
    // The size is compared by itself too, so that a failure tells growth apart from changed bytes.
    EXPECT_EQ(fs::file_size(image.file), 64u << 10);
    EXPECT_EQ(checksum(image.file), before);
    for (const auto& e : fs::directory_iterator(image.file.parent_path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(imageDrive, a_logical_drive_is_written_alone_and_a_chain_in_a_circle_ends) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const fs::path dir = freshDir("-img");
    const Image sixth = logicalDisk(dir, 6);
    // Both describe other volumes in the same file; only where they start and how long they are
    // differs.
    Image first = sixth, fifth = sixth;
    // The first partition is sectors 2048 to 43008. The extended partition begins right there with
    // the first link of its chain, and the volume of partition 5 follows 2048 sectors later, at
    // 45056.
    first.offset = 2048 * 512, first.volumeBytes = 40960 * 512;
    fifth.offset = 45056 * 512, fifth.volumeBytes = 30720 * 512;
    // Copies one volume out of the disk and sums that copy, so a change is pinned to the volume it
    // happened in.
    auto volumeSum = [&](const Image& i) { return checksum(volumeOnly(i, dir / "volume.part")); };
    const std::string firstBefore = volumeSum(first), fifthBefore = volumeSum(fifth);
    ASSERT_EQ(dos().mountImage('D', driveNameOf(sixth)), "");
    write("c/NEW.TXT", "into the sixth");
    int status = 0;
    command("copy c:\\new.txt d:\\", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(fileIn(sixth, "/NEW.TXT"), "into the sixth");
    EXPECT_EQ(fsckProblems(sixth), "");
    // The neighbours before the sixth volume must be the same to the byte, which a wrong offset or
    // length would break.
    EXPECT_EQ(volumeSum(first), firstBefore);
    EXPECT_EQ(volumeSum(fifth), fifthBefore);
    makeMachine();  // lets the image go

    // The first link of the chain names itself as the next: partition 5 is the only logical drive.
    patchBootSector(Image{sixth.file, 43008 * 512}, 462 + 8, 4, 0);
    // The patched field, 462 + 8, is the start sector in the second entry of the link. It is
    // counted from the extended partition's first sector, so 0 leads back to this same link. The
    // search for a sixth partition has to notice that and end.
    dos::ImageName wanted;
    ASSERT_TRUE(dos::parseImageName(sixth.file.string() + ":6", wanted));
    std::string problem;
    EXPECT_EQ(dos::openImageDrive(wanted, problem), nullptr);
    EXPECT_NE(problem.find("has no partition 6"), std::string::npos) << problem;
    // The volume of partition 5 hangs on the link's first entry, which was not touched, so it
    // still opens.
    wanted.partition = 5;
    EXPECT_NE(dos::openImageDrive(wanted, problem), nullptr) << problem;
}

TEST(imageOption, each_copy_procedure_writes_into_each_kind_of_image) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    using namespace install_fixture;
    const fs::path disk = driverDisk();
    // One representative procedure for each image and all of them on the FAT16 disk.
    struct Case {
        // A procedure, the files it should leave and the image it writes into. The kinds are
        // entries of KINDS by position: 0 is the floppy, 1 the FAT16 disk, 5 and 6 the logical
        // drives.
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
        {LOTUS_30, {"LOTUS30/VGAS31CC.VBD", "LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD"}, &KINDS[5]},
        {WORDSTAR, {"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE"}, &KINDS[6]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure.name) + " into " + c.kind->name);
        const Image image = c.kind->make(freshDir("-image"));
        // The target directory is made beforehand with mtools; the script then gives C:\T to the
        // procedure.
        ASSERT_EQ(tool({"mmd", "-i", image.at(), "::/T"}).status, 0);
        testing_support::RunOptions options;
        options.disk = disk;
        options.args = {"--drive", "C=" + image.driveArgument};
        const auto r = runProgram(c.procedure.keys + "type C:\\T\nkey enter\nkey esc\n", options);
        EXPECT_EQ(r.status, 0) << r.err;
        // A beep would mean that a key in the script was not accepted.
        EXPECT_EQ(beepCount(r), 0);
        std::vector<std::string> expected;
        for (const auto& f : c.copied) {
            const std::string name = f.substr(f.rfind('/') + 1);
            expected.push_back(name);
            EXPECT_EQ(fileIn(image, "/T/" + name), driverBytes(f)) << name;
        }
        // The whole directory is compared, so a file beyond the expected ones fails too.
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
    // Formatted once and copied for each round, so the rounds start from the same bytes.
    const Image pristine = fat16Disk(dir);
    ASSERT_EQ(tool({"mmd", "-i", pristine.at(), "::/T"}).status, 0);
    const fs::path work = freshDir("-run");
    std::ofstream(work / "script.txt") << WORDPERFECT_50.keys + "type C:\\T\nkey enter\nkey esc\n";
    // A fixed seed gives the same delays in each run; where in the copy a kill falls still depends
    // on the machine.
    std::mt19937 random(12345);
    int before = 0, after = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The copy keeps the pristine disk's driveArgument, so the rounds below build their drive
        // names from image.file instead.
        Image image = pristine;
        image.file = dir / "run.img";
        fs::copy_file(pristine.file, image.file, fs::copy_options::overwrite_existing);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves with _exit(), so that it does not run the test program's own
            // clean-up or flush its buffers a second time.
            if (::chdir(work.c_str()) != 0) _exit(126);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // The string must live until execl() has taken it over, so it is a variable and not a
            // temporary.
            std::string c = "C=" + image.file.string();
            // The script is named relative to the working directory set above. The list of
            // arguments has to end in a null pointer, and the cast gives it that type in a
            // variadic call.
            execl(TORV2UTIL_PATH, TORV2UTIL_PATH, "--no-config", "--headless", "--script", "script.txt", "--disk",
                  disk.c_str(), "--drive", c.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // 0 to 399 ms, meant to spread the kills from the start of the program to after its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(pid, SIGKILL);
        // Waiting for the child makes sure it is gone, and its locks with it, before the image is
        // examined.
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(fsckProblems(image), "");
        const std::string a = fileIn(image, "/T/T28X6GR.WPD"), b = fileIn(image, "/T/T2800GR.WPD");
        // The two states allowed. One file without the other, or a file with part of its bytes,
        // matches neither.
        const bool none = a == "<missing>" && b == "<missing>";
        const bool both = a == first && b == second;
        EXPECT_TRUE(none || both) << a.size() << " " << b.size();
        before += none;
        after += both;
        // Mounting it again takes the working copy a killed run left.
        dos::ImageName wanted;
        // The run was killed and could not tidy up after itself, so the next mount has to do it;
        // the loop below looks for names with a leading dot.
        dos::parseImageName(image.file.string(), wanted);
        std::string problem;
        EXPECT_NE(dos::openImageDrive(wanted, problem), nullptr) << problem;
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
    // The tally is for the reader. No split is demanded, as it depends on the speed of the
    // machine.
    std::printf("kill -9 rounds: %d before the copy, %d after it\n", before, after);
}

TEST(imageOption, a_start_that_touches_no_file_runs_no_tool_and_a_copy_runs_one) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = fat16Disk(freshDir("-img"));
    // Stand-ins for the tools, first on the PATH: each notes that it ran, then runs the real one.
    const fs::path bin = freshDir("-bin"), ran = bin / "ran";
    for (const char* name : {"mdir", "mattrib", "mtype", "mcopy"}) {
        const fs::path stand = bin / name;
        // The script adds its name to the file `ran`, then becomes the real tool with the same
        // arguments, so the program works as usual.
        std::ofstream(stand) << "#!/bin/sh\necho " << name << " >> '" << ran.string() << "'\nexec /usr/bin/" << name
                             << " \"$@\"\n";
        fs::permissions(stand, fs::perms::owner_all);
    }
    // Copied into a string before setenv() changes the variable, because the pointer from getenv()
    // may not outlive that.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    testing_support::RunOptions options;
    options.args = {"--drive", "D=" + image.driveArgument};
    // Opens and closes menus and help and touches no file on D:.
    const auto idle = runProgram("key alt+c\nkey esc\nkey f1\nkey esc\nkey esc\n", options);
    // Looked up between the two runs, as the second one is meant to create the file.
    const bool ranAtStart = fs::exists(ran);
    const auto used = runProgram("key alt+d\ntype dir d:\\\nkey enter\ntype exit\nkey enter\nkey esc\n", options);
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_FALSE(ranAtStart) << readFile(ran);
    EXPECT_EQ(used.status, 0) << used.err;
    EXPECT_NE(readFile(ran).find("mdir"), std::string::npos) << "the stand-ins do stand in";
    // One DOS command, one tool run that writes: the three files of a COPY go in together.
    fs::remove(ran);
    const fs::path c = freshDir("-c");
    for (const char* name : {"ONE.DRV", "TWO.DRV", "THREE.DRV"}) std::ofstream(c / name) << name;
    // C: is a folder, so reading the three files takes no tool, and the mcopy that is counted is
    // the one writing to the image.
    options.args.insert(options.args.end(), {"--drive", "C=" + c.string()});
    const auto copied =
        runProgram("key alt+d\ntype copy c:\\*.* d:\\\nkey enter\ntype exit\nkey enter\nkey esc\n", options);
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(copied.out.find("3 file(s) copied"), std::string::npos) << copied.out;
    const std::string runs = readFile(ran);
    size_t mcopyRuns = 0;
    // A run adds one line with the tool's name, so the number of times the name occurs is the
    // number of runs.
    for (size_t at = runs.find("mcopy"); at != std::string::npos; at = runs.find("mcopy", at + 1)) ++mcopyRuns;
    EXPECT_EQ(mcopyRuns, 1u) << runs;
    for (const char* name : {"ONE.DRV", "TWO.DRV", "THREE.DRV"})
        EXPECT_EQ(fileIn(image, std::string("/") + name), name);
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
    // The image itself is given as the driver disk, where the other tests give a folder.
    options.disk = image.file;
    options.args = {"--machine", "mouse=yes"};
    // An empty directory is named as the place for temporary files, so anything extracted would be
    // found there afterwards.
    setenv("TMPDIR", tmp.c_str(), 1);
    // The keys open a menu with Alt+V and go down to the command that asks for a file; its name is
    // typed in the script below.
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
    // The 64-bit type is needed: 3 << 30 does not fit a 32-bit int.
    sparseFile(file, uint64_t{3} << 30);
    ASSERT_EQ(tool({"mkfs.fat", "-F", "32", file.string()}).status, 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so this is
    // the space really taken and not the length. A file that cannot be examined counts as 0.
    auto allocated = [](const fs::path& f) {
        struct stat st {};
        return ::stat(f.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
    };
    // Measured after mkfs.fat, which fills in some of the holes with its FATs.
    const uint64_t before = allocated(file);
    // On a file system without holes the file would take its full 3 GB and the comparison below
    // would say nothing.
    ASSERT_LT(before, uint64_t{64} << 20) << "the image should be sparse";
    const fs::path tmp = freshDir("-tmp");
    testing_support::RunOptions options;
    options.disk = file;
    setenv("TMPDIR", tmp.c_str(), 1);
    const auto r = runProgram("key esc\n", options);
    unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp)) << "nothing is extracted";
    // Reading a hole does not fill it, so the space taken has to be the same as before the run.
    EXPECT_EQ(allocated(file), before);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"big.img"}) << "no copy beside the image";
}

TEST(diskOption, a_damaged_image_stops_before_anything_runs) {
    const fs::path dir = freshDir("-image");
    // 4096 equal bytes, which form no boot sector. No tool is needed to make them, so this test
    // runs without the check for mtools.
    std::ofstream(dir / "bad.img", std::ios::binary) << std::string(4096, '\x5A');
    testing_support::RunOptions options;
    options.disk = dir / "bad.img";
    const auto r = runProgram("key esc\n", options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.trace.empty());
    // An empty message would pass the one-line check below, since find() then returns npos and
    // size() - 1 wraps round to the same value.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.rfind("torv2util: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("is not a FAT volume that can be read"), std::string::npos) << r.err;
}
