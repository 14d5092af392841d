// Drives, DOS path rules, 8.3 aliases and the confinement of every path to its drive's folder.
#include <filesystem>
#include <string>

#include "platform/dos/names.h"
#include "support/dos_fixture.h"

namespace fs = std::filesystem;

// Checks how DOS paths are turned into host files, and that no path leads out of its drive's
// folder. The fixture lays out names that need aliases and links that stay inside or point
// outside; mapped() then shows which host file a path reaches. Current drive and directories live
// in the DOS object and affect each relative path, so the tests set them before they look anything
// up. The alias rules are also tested alone, on plain lists of names.
class dosPaths : public DosMachine {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        write("a/README", "root readme\r\n");
        write("a/UTIL/SETMODE.EXE", "x");
        write("a/WP/SUB/X.TXT", "x");
        write("a/Long File Name.txt", "long");
        // This name and the next both shorten to LONGNA, so they get the aliases LONGNA~1.TXT and
        // LONGNA~2.TXT in sorted order.
        write("a/longname1.txt", "one");
        write("a/longname2.txt", "two");
        write("a/Mixed.Txt", "mixed");
        write("c/WORD/SCREEN.VID", "x");
        write("outside/secret.txt", "secret");
        fs::create_directory_symlink(root / "outside", root / "a/OUT");
        fs::create_symlink(root / "outside/secret.txt", root / "a/LEAK.TXT");
        // The relative target is resolved from the link's own folder, so IN leads to a/UTIL and
        // stays on the drive, unlike OUT and LEAK.TXT.
        fs::create_directory_symlink("UTIL", root / "a/IN");
    }
    // The host file a DOS path opens, relative to the test folder; "" when it does not map.
    std::string mapped(const std::string& path) {
        // With true the path has to exist; the test for new files passes false to get a path that
        // does not exist yet.
        fs::path p = dos().hostPath(path, true);
        // The root is made canonical because the mapped path is; if the test folder were reached
        // through a link, the relative path would otherwise climb out with "..".
        return p.empty() ? "" : p.lexically_relative(fs::canonical(root)).generic_string();
    }
};

TEST_F(dosPaths, paths_map_inside_their_drive_or_not_at_all) {
    struct Case {
        int currentDrive;        // 0 = A
        const char* aDirectory;  // A:'s current directory (below its root) set first
        std::string path;
        std::string host;  // relative to the test folder; "" = does not map
    } cases[] = {
        {0, "", "README", "a/README"},
        {0, "", "rEaDmE", "a/README"},
        {0, "", "A:\\WP\\SUB\\X.TXT", "a/WP/SUB/X.TXT"},
        {0, "", "a:/wp/sub/x.txt", "a/WP/SUB/X.TXT"},
        {0, "", "WP\\.\\SUB\\..\\..\\README", "a/README"},
        {0, "", "..\\README", ""},
        {0, "", "\\..\\a\\README", ""},
        {0, "WP", "..\\..\\a\\README", ""},
        {0, "", "OUT\\secret.txt", ""},
        {0, "", "OUT", ""},
        {0, "", "LEAK.TXT", ""},
        {0, "", "IN\\SETMODE.EXE", "a/IN/SETMODE.EXE"},
        {0, "", "C:\\WORD", "c/WORD"},
        {0, "", "c:\\word\\screen.vid", "c/WORD/SCREEN.VID"},
        {2, "", "A:UTIL\\SETMODE.EXE", "a/UTIL/SETMODE.EXE"},
        {2, "WP", "A:SUB\\X.TXT", "a/WP/SUB/X.TXT"},
        {0, "WP", "SUB\\X.TXT", "a/WP/SUB/X.TXT"},
        {0, "WP", "\\README", "a/README"},
        {0, "", "LONGFI~1.TXT", "a/Long File Name.txt"},
        {0, "", "longna~2.txt", "a/longname2.txt"},
        {0, "", "long file name.TXT", "a/Long File Name.txt"},
        {0, "", "MIXED.TXT", "a/Mixed.Txt"},
        {0, "", (fs::canonical(root) / "a/README").string(), ""},
        {0, "", "B:\\README", ""},
        {0, "", "README\\X", ""},
        {0, "", "UTIL\\SETMODE.EXE\\", ""},
        {0, "", "NOSUCH\\README", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Naming A: in the path sets its directory whatever drive the previous row selected, and
        // an empty aDirectory resets it to the root.
        ASSERT_EQ(dos().changeDirectory((std::string("A:\\") + c.aDirectory).c_str()), 0);
        dos().selectDrive(c.currentDrive);
        EXPECT_EQ(mapped(c.path), c.host);
        int handle = dos().openText(c.path.c_str());
        // Mapping is not enough to open: C:\WORD maps to a folder, so its handle must be negative.
        EXPECT_EQ(handle >= 0, !c.host.empty() && fs::is_regular_file(root / c.host));
        if (handle >= 0) dos().close(handle);
    }
    // Shows that failed opens leave no handle behind, since the successful ones are closed in the
    // loop.
    EXPECT_EQ(dos().openFileCount(), 0);
}

TEST_F(dosPaths, an_alias_opens_the_same_file_as_the_host_name) {
    int byAlias = dos().openText("LONGNA~1.TXT");
    int byName = dos().openText("longname1.txt");
    ASSERT_GE(byAlias, 0);
    ASSERT_GE(byName, 0);
    char a[16], b[16];
    // Each handle has its own position: both read the first line, although the file is open twice.
    ASSERT_EQ(dos().readLine(byAlias, a, sizeof a), 1);
    ASSERT_EQ(dos().readLine(byName, b, sizeof b), 1);
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "one");
    dos().close(byAlias);
    dos().close(byName);
}

TEST_F(dosPaths, change_directory_applies_to_the_drive_named_in_the_path) {
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_EQ(dos().changeDirectory("C:\\WORD"), 0);
    EXPECT_EQ(dos().currentDrive(), 0);  // the current drive stays A:
    EXPECT_EQ(currentDirectory(0), "");
    // Here drives count from 1 for A:, with 0 for the current drive, so C: is 3, while
    // currentDrive() and selectDrive() count from 0 for A:.
    EXPECT_EQ(currentDirectory(3), "WORD");

    EXPECT_EQ(dos().changeDirectory("wp\\sub"), 0);
    EXPECT_EQ(currentDirectory(), "WP\\SUB");
    EXPECT_EQ(dos().changeDirectory(".."), 0);
    EXPECT_EQ(currentDirectory(1), "WP");
    EXPECT_EQ(dos().changeDirectory("A:"), 0);  // a drive alone: its current directory
    EXPECT_EQ(currentDirectory(), "WP");
    EXPECT_EQ(dos().changeDirectory("\\"), 0);
    EXPECT_EQ(currentDirectory(), "");

    struct Case {
        // Each path is tried from the root of A:, which is why ".." fails; the others name files,
        // a link leading out, nothing at all or a drive that is not mounted.
        const char* path;
    } failures[] = {{"README"}, {".."}, {"NOSUCH"}, {"OUT"}, {""}, {"B:\\"}, {"UTIL\\SETMODE.EXE"}};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        EXPECT_NE(dos().changeDirectory(c.path), 0);
        EXPECT_EQ(currentDirectory(), "");
    }
    char buffer[64];
    EXPECT_NE(dos().getCurrentDirectory(2, buffer), 0);  // B: is not mounted
}

TEST_F(dosPaths, selecting_an_unmounted_drive_keeps_the_current_drive) {
    dos().selectDrive(2);
    EXPECT_EQ(dos().currentDrive(), 2);
    // Drive 1 is B: and 25 is Z:; neither is mounted, and the selection stays at C: without an
    // error.
    dos().selectDrive(1);
    EXPECT_EQ(dos().currentDrive(), 2);
    dos().selectDrive(25);
    EXPECT_EQ(dos().currentDrive(), 2);
    EXPECT_TRUE(dos().mounted('a'));
    EXPECT_FALSE(dos().mounted('B'));
}

TEST_F(dosPaths, directory_names_are_shown_in_8_3_form) {
    fs::create_directories(root / "a/word processors/v5");
    ASSERT_EQ(dos().changeDirectory("\\word processors\\v5"), 0);
    // The blank is dropped and the first six letters kept, giving WORDPR~1; v5 fits as it is and
    // is merely put in capitals.
    EXPECT_EQ(currentDirectory(), "WORDPR~1\\V5");
    ASSERT_EQ(dos().changeDirectory("\\WORDPR~1"), 0);
    EXPECT_EQ(currentDirectory(), "WORDPR~1");
}

TEST(dosNames, aliases_are_assigned_in_sorted_host_name_order) {
    struct Case {
        // The order decides the numbers: the first name to need LONGFI gets ~1 and the next ~2.
        std::vector<std::string> hostNames;  // sorted
        std::vector<std::string> dosNames;
    } cases[] = {
        {{"README", "screen.vid"}, {"README", "SCREEN.VID"}},
        {{"Long File Name.txt", "Long Filer.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
        {{".profile", "a.b.c"}, {"PROFIL~1", "AB~1.C"}},
        {{"README", "readme"}, {"README", "README~1"}},
        {{"ABCDEFGH~1", "abcdefghij"}, {"ABCDEF~1", "ABCDEF~2"}},
        {{"archive.tar.gz", "x+y.txt"}, {"ARCHIV~1.GZ", "X_Y~1.TXT"}},
    };
    // The rows also fix the finer rules: a leading dot is dropped, the last dot starts the
    // extension (a.b.c becomes AB~1.C), and "+" turns into "_". When README and readme collide,
    // the first keeps the plain name.
    for (const auto& c : cases) EXPECT_EQ(dos::assignDosNames(c.hostNames), c.dosNames);
}

TEST_F(dosPaths, a_path_for_a_new_file_never_names_a_hidden_link) {
    // A link that leads out is hidden from DOS; its name must not become a "new" file's path.
    EXPECT_TRUE(dos().hostPath("OUT", false).empty());
    EXPECT_TRUE(dos().hostPath("LEAK.TXT", false).empty());
    // A free name still maps, so the empty results above come from the hidden links and not from
    // refusing new files in general.
    fs::path fresh = dos().hostPath("NEW.TXT", false);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.parent_path(), fs::canonical(root / "a"));
}
