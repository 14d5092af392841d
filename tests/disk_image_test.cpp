// Disk images as drive A: the image's tree extracted read-only into a private folder, the image
// itself never changed, damaged images refused with one line, and a README opened from an
// image through the VIEW menu.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "platform/dos/disk_image.h"
#include "support/run.h"

// Builds FAT12 floppy images with mtools, runs dos::extractDiskImage on them and compares what
// comes out with what went in; the last two tests start the whole program with an image as its
// disk option. A TemporaryFolder has to exist before an extraction, since it redirects TMPDIR so
// that leftovers can be counted. On success the extracted path goes to an ExtractedDisk, which
// removes the tree when it leaves scope. It is declared after the TemporaryFolder and so is
// destroyed first.
extern char** environ;

namespace fs = std::filesystem;
using testing_support::freshDir;
using testing_support::loadDump;
using testing_support::readFile;
using testing_support::runProgram;

namespace {

// Runs an mtools command quietly; its exit status.
int mtools(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With input from /dev/null a tool that wants to ask something reads end of file instead of
    // waiting at the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 1.44 MB FAT12 image made with mtools' own tools, holding the files given (DOS paths with
// '/' between folders; a path ending in '/' is an empty folder); folders are made as needed.
fs::path makeImage(const fs::path& dir, const std::map<std::string, std::string>& files) {
    fs::path image = dir / "disk.img";
    EXPECT_EQ(mtools({"mformat", "-C", "-f", "1440", "-i", image.string(), "::"}), 0);
    fs::path staging = dir / "staging";
    for (const auto& [path, content] : files) {
        std::string folder;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            folder = path.substr(0, slash);
            mtools({"mmd", "-D", "s", "-i", image.string(), "::" + folder});
        }
        if (path.back() == '/') continue;
        fs::path source = staging / path;
        fs::create_directories(source.parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before mcopy reads them.
        std::ofstream(source, std::ios::binary) << content;
        EXPECT_EQ(mtools({"mcopy", "-i", image.string(), source.string(), "::" + path}), 0) << path;
    }
    return image;
}

// The host files below a folder with their contents.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Folders are left out, so one added or lost needs its own check. The keys are relative with
    // forward slashes, the form makeImage takes, so the two maps can be compared directly.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().lexically_relative(folder).generic_string()] = readFile(e.path());
    return files;
}

// TMPDIR pointed at a fresh folder for the test, so that what is left behind can be seen.
class TemporaryFolder {
public:
    TemporaryFolder() : dir_(freshDir("-tmp")) {
        const char* old = std::getenv("TMPDIR");
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // hadOld_ keeps an unset TMPDIR apart from an empty one for the destructor.
        if (old) old_ = old, hadOld_ = true;
        setenv("TMPDIR", dir_.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::string old_;
    bool hadOld_ = false;
};

// VIEW > FILE, the menu's sixth item.
const std::string VIEW_FILE = "key alt+v\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\n";

// X.TXT starts with a zero byte, so its length of 4 is given; from the bare literal the string
// would be empty. Its last byte is Ctrl-Z, which must survive as plain data.
const std::map<std::string, std::string> IMAGE_FILES = {
    {"README", "root readme\r\n"},
    {"SUB/README", "The README inside SUB\r\nsecond line\r\n"},
    {"SUB/DEEP/X.TXT", std::string("\x00\x01\xFF\x1A", 4)},
};

}  // namespace

TEST(extractDiskImage, copies_the_whole_tree_read_only_and_removes_it_afterwards) {
    TemporaryFolder tmp;
    const fs::path image = makeImage(freshDir("-image"), IMAGE_FILES);
    const std::string before = readFile(image);
    fs::path folder;
    {
        ASSERT_EQ(dos::extractDiskImage(image, folder), "");
        // The holder lives only in the inner block while folder outlives it, so the path can be
        // looked up after the destructor has run.
        dos::ExtractedDisk holder(folder);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.parent_path(), tmp.dir());
        EXPECT_EQ(filesBelow(folder), IMAGE_FILES);
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0222, 0u) << e.path() << " is writable";
        }
        // Only the extracted folder is left in the temporary folder; the working copy is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir()), fs::directory_iterator()), 1);
    }
    EXPECT_FALSE(fs::exists(folder)) << "removed with its holder";
    EXPECT_EQ(readFile(image), before) << "the image is never written";
}

TEST(extractDiskImage, refuses_damaged_and_unsupported_images_with_one_line) {
    TemporaryFolder tmp;
    const fs::path dir = freshDir("-images");
    const std::string good = readFile(makeImage(freshDir("-good"), IMAGE_FILES));
    std::string noise(1474560, '\0');
    // A formula gives the same bytes on every run. The size is that of a whole floppy, 1440 * 1024
    // bytes, so the file is not refused as too small.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string fat32 = good;
    fat32[22] = fat32[23] = 0;  // no 16-bit FAT size: the BIOS parameter block of a FAT32 volume
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty.img", "", "too small"},
        {"noise.img", noise, "is not a FAT12 or FAT16 image"},
        {"cut.img", good.substr(0, 8192), "truncated"},
        {"fat32.img", fat32, "FAT32"},
    };
    // cut.img keeps the good boot sector, which describes 1.44 MB, in a file of 8192 bytes, so the
    // refusal has to come from comparing sizes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        // A value is put in beforehand so that the check below proves a refusal clears the path
        // and does not just leave it alone.
        fs::path folder = "unchanged";
        std::string message = dos::extractDiskImage(dir / c.name, folder);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find((dir / c.name).string()), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_TRUE(folder.empty());
        EXPECT_EQ(readFile(dir / c.name), c.bytes);
    }
    fs::path folder;
    EXPECT_NE(dos::extractDiskImage(dir / "missing.img", folder), "");
    EXPECT_NE(dos::extractDiskImage(dir, folder), "");
    EXPECT_TRUE(fs::is_empty(tmp.dir())) << "nothing left behind";
}

TEST(extractDiskImage, a_temporary_folder_without_room_is_named_as_the_problem) {
    // A child process whose files may grow to 4 KB only: the copy of the image cannot be written.
    TemporaryFolder tmp;
    const fs::path image = makeImage(freshDir("-image"), IMAGE_FILES);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The limit is set in a child because an ordinary process cannot raise a lowered hard limit
    // again, and later tests would suffer. The image is made before the fork, at full size.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with EFBIG, whose text "File too large" closes the expected message.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        fs::path folder;
        std::string problem = dos::extractDiskImage(image, folder);
        // The child's memory is its own, so the message goes back through the pipe. Leaving with
        // _exit keeps the TemporaryFolder destructor and the exit handlers inherited from the
        // parent from running here.
        ssize_t written = ::write(ends[1], problem.data(), problem.size());
        ::_exit(written == static_cast<ssize_t>(problem.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    std::string problem;
    char block[512];
    // read returns 0 only once every write end is closed, hence the parent's close above. Reading
    // to the end before waitpid also keeps a long message from blocking the child on a full pipe.
    for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) problem.append(block, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problem, "the temporary folder '" + tmp.dir().string() + "' cannot take a copy of the disk image '" +
                           image.string() + "' (File too large)");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir()), fs::directory_iterator()), 0) << "nothing left";
}

TEST(extractDiskImage, an_empty_image_gives_an_empty_drive) {
    TemporaryFolder tmp;
    const fs::path image = makeImage(freshDir("-image"), {});
    fs::path folder;
    ASSERT_EQ(dos::extractDiskImage(image, folder), "");
    dos::ExtractedDisk holder(folder);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The extracted tree mounted read-only: nothing typed in the DOS shell writes into it.
class ReadOnlyImageDrive : public DosMachine {};

TEST_F(ReadOnlyImageDrive, refuses_every_write) {
    TemporaryFolder tmp;
    std::map<std::string, std::string> files = IMAGE_FILES;
    files["EMPTY/"] = "";
    // The literal is split after \x33 because the A that follows would be taken as a further hex
    // digit. The length 17 is given because of the zero bytes inside.
    files["NOTES._"] = std::string("SZDD\x88\xF0\x27\x33" "AX\x02\0\0\0\xFFok", 17);
    const fs::path image = makeImage(freshDir("-image"), files);
    fs::path folder;
    ASSERT_EQ(dos::extractDiskImage(image, folder), "");
    dos::ExtractedDisk holder(folder);
    ASSERT_EQ(dos().mount('B', folder, true), "");
    write("c/NEW.TXT", "new");
    const auto before = filesBelow(folder);
    const char* lines[] = {
        "copy c:\\new.txt b:\\",      "copy c:\\new.txt b:\\readme", "copy b:\\readme b:\\sub\\copy.txt",
        "del b:\\readme",             "del b:\\sub\\readme",           "md b:\\newdir",
        "rd b:\\empty",           "expand b:\\notes._",         "expand b:\\notes._ b:\\sub",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        out.clear();
        EXPECT_NE(dos().runCommandLine(line), 0) << out;
    }
    EXPECT_EQ(filesBelow(folder), before);
    // filesBelow lists no folders, so the results of RD and MD are checked separately.
    EXPECT_TRUE(fs::is_directory(folder / "EMPTY"));
    EXPECT_FALSE(fs::exists(folder / "NEWDIR"));
    // Reading from it works, and EXPAND onto a writable drive does.
    EXPECT_EQ(dos().runCommandLine("copy b:\\sub\\readme c:\\"), 0);
    EXPECT_EQ(read("c/README"), IMAGE_FILES.at("SUB/README"));
    EXPECT_EQ(dos().runCommandLine("expand b:\\notes._ c:\\"), 0) << out;
    EXPECT_EQ(read("c/NOTES.X"), "ok");
}

TEST(diskOption, a_readme_opens_from_an_image_through_the_view_menu) {
    TemporaryFolder tmp;
    const fs::path image = makeImage(freshDir("-image"), IMAGE_FILES);
    const std::string before = readFile(image);
    testing_support::RunOptions options;
    options.disk = image;
    const auto r = runProgram(VIEW_FILE + "type SUB\\README\nkey enter\ndump view.pgm\nkey esc\nkey esc\n", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto view = loadDump(r.dir / "view.pgm");
    ASSERT_TRUE(view.valid());
    EXPECT_EQ(view.at(20, 100), 0) << "the viewer's black work area";
    EXPECT_GT(view.count(24, 80, 615, 95, 15), 20) << "the first line's text in row 6";
    // With text rows 16 pixels high, the first line fills y 80 to 95 and the second 96 to 111. The
    // 20 rows from 112 to 431 must hold no pixel of colour 15.
    EXPECT_EQ(view.count(24, 112, 615, 431, 15), 0) << "two lines only";
    EXPECT_EQ(readFile(image), before) << "the image is never written";
    EXPECT_TRUE(fs::is_empty(tmp.dir())) << "the extracted folder is removed at exit";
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
    // The first line end is also the last character, so the text is exactly one complete line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("is not a FAT12 or FAT16 image"), std::string::npos) << r.err;
}
