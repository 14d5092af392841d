// COPY joining files (A+B+C, *.TXT into one file, A+B into A, pairs by name) and its /A and /B
// switches, each command line against what DOS prints and the bytes it writes, on a folder drive
// and on a disk image.
#include <filesystem>
#include <string>
#include <vector>

#include "support/dos_fixture.h"
#include "support/images.h"

namespace fs = std::filesystem;
using namespace test_images;

namespace {

// A.TXT holds text, a Ctrl-Z and bytes after it (what a DOS editor leaves); B.TXT plain text.
const std::string A_TXT = std::string(
    "alpha\r\n\x1A"
    "tail",
    12);
const std::string B_TXT = "bravo\r\n";
const std::string A_REF = "ref of a\r\n";
const std::string BIN_DAT = std::string("\x00\x1A\x01\x02", 4);
const std::string Z = "\x1A";

struct JoinCase {
    std::string line;                                        // T stands for the drive under test
    std::string printed;                                     // all the command prints
    std::vector<std::pair<std::string, std::string>> files;  // DOS name on T -> bytes afterwards
};

// The cases run in order on one drive; the later ones use what the earlier ones wrote.
const JoinCase JOIN_CASES[] = {
    // A join is ASCII: each source up to its first Ctrl-Z, one Ctrl-Z after them all.
    {"copy a.txt+b.txt T:\\AB.TXT", "A.TXT\nB.TXT\n        1 file(s) copied\n", {{"AB.TXT", "alpha\r\nbravo\r\n" + Z}}},
    {"copy a.txt + b.txt T:\\AB2.TXT",
     "A.TXT\nB.TXT\n        1 file(s) copied\n",
     {{"AB2.TXT", "alpha\r\nbravo\r\n" + Z}}},
    {"copy a.txt +b.txt T:\\AB3.TXT",
     "A.TXT\nB.TXT\n        1 file(s) copied\n",
     {{"AB3.TXT", "alpha\r\nbravo\r\n" + Z}}},
    // /B before the files: all binary, nothing cut and nothing added.
    {"copy /b a.txt+b.txt T:\\BIN.TXT", "A.TXT\nB.TXT\n        1 file(s) copied\n", {{"BIN.TXT", A_TXT + B_TXT}}},
    // /B after the target: the sources stay ASCII, the target gets no Ctrl-Z.
    {"copy a.txt+b.txt T:\\NOZ.TXT /b",
     "A.TXT\nB.TXT\n        1 file(s) copied\n",
     {{"NOZ.TXT", "alpha\r\nbravo\r\n"}}},
    // A switch holds for the file before it and the files after it.
    {"copy a.txt/b+b.txt/a T:\\MIX.TXT", "A.TXT\nB.TXT\n        1 file(s) copied\n", {{"MIX.TXT", A_TXT + B_TXT + Z}}},
    {"copy bin.dat+b.txt T:\\BINJ.DAT",
     "BIN.DAT\nB.TXT\n        1 file(s) copied\n",
     {{"BINJ.DAT", std::string(1, '\0') + B_TXT + Z}}},
    // Wildcards into one file join the files they match.
    {"copy *.txt T:\\ALL.DOC", "A.TXT\nB.TXT\n        1 file(s) copied\n", {{"ALL.DOC", "alpha\r\nbravo\r\n" + Z}}},
    // Into a directory the joined file takes the first source's name.
    {"copy b.txt+a.txt T:\\SUB",
     "B.TXT\nA.TXT\n        1 file(s) copied\n",
     {{"SUB\\B.TXT", "bravo\r\nalpha\r\n" + Z}}},
    // A source that gives nothing is left out; none at all is "File not found".
    {"copy a.txt+none.txt+b.txt T:\\SKIP.TXT",
     "A.TXT\nB.TXT\n        1 file(s) copied\n",
     {{"SKIP.TXT", "alpha\r\nbravo\r\n" + Z}}},
    {"copy none.txt+nix.txt T:\\NONE.TXT", "File not found - none.txt\n        0 file(s) copied\n", {{"NONE.TXT", ""}}},
    // Pairs by name: each A:*.TXT joined with the *.REF of the same name, into *.CAT.
    {"copy *.txt+*.ref T:\\*.cat",
     "A.TXT\nA.REF\nB.TXT\n        2 file(s) copied\n",
     {{"A.CAT", "alpha\r\nref of a\r\n" + Z}, {"B.CAT", "bravo\r\n" + Z}}},
    // Plain copies stay binary; /A reads a source up to its Ctrl-Z and ends the target with one.
    {"copy a.txt T:\\WHOLE.TXT", "        1 file(s) copied\n", {{"WHOLE.TXT", A_TXT}}},
    {"copy /a a.txt T:\\ASCII.TXT", "        1 file(s) copied\n", {{"ASCII.TXT", "alpha\r\n" + Z}}},
    {"copy a.txt T:\\ADDED.TXT /a", "        1 file(s) copied\n", {{"ADDED.TXT", A_TXT + Z}}},
    {"copy a.txt /a T:\\CUT.TXT /b", "        1 file(s) copied\n", {{"CUT.TXT", "alpha\r\n"}}},
    // DOS's way to give a file the current time: joined into itself, binary, with nothing after it.
    {"copy /b T:\\cut.txt+,,", "T:\\CUT.TXT\n        1 file(s) copied\n", {{"CUT.TXT", "alpha\r\n"}}},
    // A slash that starts no one-letter switch is part of the path.
    {"copy a.txt/b T:/SUB/SLASH.TXT", "        1 file(s) copied\n", {{"SUB\\SLASH.TXT", A_TXT}}},
    // Without a target the files are joined into the first.
    {"copy T:\\whole.txt+b.txt",
     "T:\\WHOLE.TXT\nB.TXT\n        1 file(s) copied\n",
     {{"WHOLE.TXT", "alpha\r\nbravo\r\n" + Z}}},
    // The target as a later source has lost its content before DOS reads it.
    {"copy b.txt+T:\\ab.txt T:\\ab.txt",
     "B.TXT\nT:\\AB.TXT\nContent of destination lost before copy\n        1 file(s) copied\n",
     {{"AB.TXT", B_TXT + Z}}},
    // What cannot be done changes nothing.
    {"copy a.txt+b.txt T:\\NODIR\\X.TXT", "Invalid directory\n        0 file(s) copied\n", {{"NODIR\\X.TXT", ""}}},
    {"copy a.txt+b.txt T:\\AB.TXT /q", "Invalid switch - /q\n", {{"AB.TXT", B_TXT + Z}}},
    {"copy a.txt b.txt T:\\X.TXT", "Too many parameters - T:\\X.TXT\n", {{"X.TXT", ""}}},
    {"copy a.txt+b.txt T:\\SUB\\B.TXT\\",
     "Invalid directory\n        0 file(s) copied\n",
     {{"SUB\\B.TXT", "bravo\r\nalpha\r\n" + Z}}},
};

std::string onDrive(std::string text, char drive) {
    for (size_t at; (at = text.find("T:")) != std::string::npos;) text[at] = drive;
    return text;
}

class copyJoin : public DosMachine {
protected:
    void sources() {
        write("a/A.TXT", A_TXT);
        write("a/B.TXT", B_TXT);
        write("a/A.REF", A_REF);
        write("a/BIN.DAT", BIN_DAT);
    }
    // Runs the table on drive letter, reading files back with read (empty when missing).
    template <typename Read>
    void runCases(char letter, Read readBack) {
        for (const JoinCase& c : JOIN_CASES) {
            const std::string line = onDrive(c.line, letter);
            SCOPED_TRACE(line);
            int status = -1;
            const std::string printed = command(line, &status);
            EXPECT_EQ(printed, onDrive(c.printed, letter));
            EXPECT_EQ(status != 0, printed.find("        1 file(s)") == std::string::npos &&
                                       printed.find("        2 file(s)") == std::string::npos);
            for (const auto& [name, bytes] : c.files) EXPECT_EQ(readBack(name), bytes) << name;
        }
    }
};

}  // namespace

TEST_F(copyJoin, joins_and_ascii_copies_on_a_folder_drive_as_dos_writes_them) {
    sources();
    fs::create_directories(root / "c/SUB");
    runCases('C', [&](std::string name) {
        for (char& ch : name)
            if (ch == '\\') ch = '/';
        return exists("c/" + name) ? read("c/" + name) : std::string();
    });
    // Only the files named were made: nothing temporary is left.
    for (const auto& e : fs::recursive_directory_iterator(root / "c"))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

TEST_F(copyJoin, joins_and_ascii_copies_on_a_disk_image_as_dos_writes_them) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    sources();
    const Image image = floppy(testing_support::freshDir("-img"));
    dos::ImageName name;
    ASSERT_TRUE(dos::parseImageName(image.driveArgument, name));
    ASSERT_EQ(dos().mountImage('D', name), "");
    ASSERT_EQ(command("md d:\\sub"), "");
    runCases('D', [&](std::string file) {
        for (char& ch : file)
            if (ch == '\\') ch = '/';
        std::string bytes = fileIn(image, file);
        return bytes == "<missing>" ? std::string() : bytes;
    });
    EXPECT_EQ(fsckProblems(image), "");
}

// A join broken off by a full disk leaves the target as it was.
TEST_F(copyJoin, a_join_that_does_not_fit_writes_nothing) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const Image image = floppy(testing_support::freshDir("-full"));
    write("a/BIG1.DAT", std::string(900 * 1024, 'x'));
    write("a/BIG2.DAT", std::string(900 * 1024, 'y'));
    write("a/B.TXT", B_TXT);
    dos::ImageName name;
    ASSERT_TRUE(dos::parseImageName(image.driveArgument, name));
    ASSERT_EQ(dos().mountImage('D', name), "");
    ASSERT_EQ(command("copy b.txt d:\\keep.dat"), "        1 file(s) copied\n");
    int status = 0;
    EXPECT_EQ(command("copy /b big1.dat+big2.dat d:\\keep.dat", &status),
              "Insufficient disk space\n        0 file(s) copied\n");
    EXPECT_NE(status, 0);
    EXPECT_EQ(fileIn(image, "KEEP.DAT"), B_TXT);
    EXPECT_EQ(fsckProblems(image), "");
}
