// The DIRECTORY screen (F1): a typed drive and path listed page by page, the
// messages for a missing drive or path, Esc at the prompt, and the drive and
// directory current again afterwards. The driver disk is drive A, drive C a
// fixture folder of each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/screens_support.h"

namespace {

using namespace screens_test;
using testing_support::freshDir;
using testing_support::loadDump;
using testing_support::runProgram;

// Rectangles in these tests are given by their first and last pixel, so 0, 0, 639, 479 is the
// whole screen. This one bounds the part of the menu bar that must look the same during a listing
// as at the start.
constexpr int MENU_X1 = 16, MENU_Y1 = 40, MENU_X2 = 617, MENU_Y2 = 62;
// Five columns by 22 rows. The last slot, 109, lies at x 45 + 112 * 4 = 493 and y 66 + 12 * 21 =
// 318, which keeps it above the prompt at y 338.
constexpr int PAGE_SLOTS = 110;
constexpr char PATH_ERROR[] = "       ERROR:  Specified path could not be found.";
constexpr char DRIVE_ERROR[] = "       ERROR:  Drive specified could not be found.";

// Slots fill row by row, not column by column: slot 7 is column 2 of row 1, so x = 45 + 224 = 269
// and y = 66 + 12 = 78.
int slotX(int k) { return 45 + 112 * (k % 5); }
int slotY(int k) { return 66 + 12 * (k / 5); }

// The names shown on a page, slot by slot until the first empty slot.
std::vector<std::string> namesShown(const Dump& dump) {
    std::vector<std::string> names;
    if (!dump.valid()) return names;
    for (int k = 0; k < PAGE_SLOTS; ++k) {
        std::string name = readText(dump, slotY(k), slotX(k), 12, 15, WORK_GREEN);
        // A name behind a gap is not collected. It does not go unnoticed, because checkListing
        // then paints a page without it and the pixel comparison reports it.
        if (name.empty()) break;
        names.push_back(name);
    }
    return names;
}

// The page as it should look with these names in these slots.
Canvas listingPage(const std::vector<std::string>& names, bool morePrompt) {
    // Starting from the cleared area means that every pixel not painted below must be background
    // in the dump, so leftovers of an earlier page count as differences.
    Canvas c = clearedUpperWorkArea();
    for (size_t k = 0; k < names.size(); ++k) c.text(slotY(int(k)), slotX(int(k)), names[k], 15);
    if (morePrompt) c.text(338, 157, "PRESS ANY KEY FOR MORE DIRECTORY ENTRIES", 14, 1, 8);
    return c;
}

// Empty when the page shows exactly these names (in the order DOS finds them) and nothing else.
std::string checkListing(const Dump& dump, std::vector<std::string> want, bool morePrompt = false) {
    // The order of the names is not fixed, so the expected page is painted from the names read off
    // the dump itself. That comparison can only find wrong places, colours and stray pixels;
    // whether these are the right names is decided by the sorted comparison further down.
    const std::vector<std::string> shown = namesShown(dump);
    std::string problems = differences(dump, listingPage(shown, morePrompt), UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2);
    std::vector<std::string> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    // Sorting is harmless to the caller because want is a copy. Whole vectors are compared, so a
    // name shown twice fails as well as a missing one.
    std::sort(want.begin(), want.end());
    if (sorted != want) {
        problems += " shown:";
        for (const auto& n : shown) problems += " " + n;
    }
    return problems;
}

// The driver disk as drive A and a C: folder, for the listings.
struct Drives {
    testing_support::RunOptions options;
};
// Each call builds its own pair of folders, so a case cannot see what another one left behind. The
// two files below UTIL make it a directory, which the root listing shows as the single name UTIL.
Drives fixtureDrives() {
    Drives d;
    d.options.disk = freshDir("-a");
    makeTree(d.options.disk, {"README", "UPDATE.DRV", "UTIL/ONE.EXE", "UTIL/TWO.DAT"});
    const auto c = freshDir("-c");
    makeTree(c, {"AUTOEXEC.BAT", "DOS/X.COM"});
    d.options.args = {"--drive", "C=" + c.string()};
    return d;
}
const std::vector<std::string> DISK_ROOT = {"README", "UPDATE.DRV", "UTIL"};

// An empty entry leaves out the type line, so Enter meets an untouched field: listingScript("",
// "after.pgm") gives key f1, key enter, dump after.pgm.
std::string listingScript(const std::string& entry, const std::string& dumpName) {
    return "key f1\n" + (entry.empty() ? std::string() : "type " + entry + "\n") + "key enter\ndump " + dumpName + "\n";
}

TEST(showDirectory, lists_the_typed_place_then_puts_the_previous_one_back) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;                // one listing each, in order
        std::vector<std::vector<std::string>> listings;  // what each shows
    } cases[] = {
        {"Enter on the empty field lists the current directory", {""}, {DISK_ROOT}},
        {"c alone selects drive C and lists its current directory", {"c"}, {{"AUTOEXEC.BAT", "DOS"}}},
        {"C:\\DOS is listed, and stays drive C's current directory",
         {"C:\\DOS", "c"},
         {{".", "..", "X.COM"}, {".", "..", "X.COM"}}},
        {"A\\UTIL is read as A:UTIL, relative to drive A's current directory",
         {"A\\UTIL"},
         {{".", "..", "ONE.EXE", "TWO.DAT"}}},
    };
    for (const Case& c : cases) {
        Drives drives = fixtureDrives();
        std::string script = "dump start.pgm\n";
        // The index in the dump's name ties an entry to its listing, so both vectors of a case
        // need the same length.
        for (size_t n = 0; n < c.entries.size(); ++n)
            script += listingScript(c.entries[n], "list" + std::to_string(n) + ".pgm");
        // The drive and directory from before: an empty entry lists the disk's root again.
        script += listingScript("", "after.pgm") + "key esc\n";
        const auto run = runProgram(script, drives.options);
        EXPECT_EQ(run.status, 0) << c.what;

        const Dump start = loadDump(run.dir / "start.pgm");
        for (size_t n = 0; n < c.listings.size(); ++n) {
            const Dump list = loadDump(run.dir / ("list" + std::to_string(n) + ".pgm"));
            EXPECT_EQ(checkListing(list, c.listings[n]), "") << c.what << ", listing " << n;
            EXPECT_EQ(differences(list, start, MENU_X1, MENU_Y1, MENU_X2, MENU_Y2), "")
                << c.what << ": the menu bar is drawn again";
        }
        EXPECT_EQ(checkListing(loadDump(run.dir / "after.pgm"), DISK_ROOT), "") << c.what;
    }
}

TEST(showDirectory, prompt_shows_tab_hint_and_question) {
    // The first Esc leaves the prompt, the second ends the program.
    const auto run = runProgram("key f1\ndump prompt.pgm\nkey esc\nkey esc\n");
    const Dump prompt = loadDump(run.dir / "prompt.pgm");
    Canvas tab;
    tab.fill(16, 40, 90, 62, 4);
    tab.fill(91, 40, 91, 62, 15);
    // The text goes on after the fills, which would otherwise cover it. Its top pixel row, y 39,
    // lies outside the area compared below, which starts at y 40.
    tab.text(39, 18, "DIRECTORY", 15, 0);
    EXPECT_EQ(differences(prompt, tab, 16, 40, 91, 62), "");
    EXPECT_EQ(textAt(prompt, 44, 114, "(Press Esc key to abort)", 0, 7, 1, 16), "");
    EXPECT_EQ(textAt(prompt, 224, 53, "ENTER NEW PATH & PRESS ENTER, OR PRESS ENTER FOR DEFAULT PATH:", 0, 15), "");
    EXPECT_TRUE(filled(prompt, 56, 241, 575, 256, 0)) << "the empty black field";
}

// The second character of an entry is taken as the colon's place: \DOS loses its D and becomes
// \:OS, just as A\UTIL becomes A:UTIL. That entry gets the path message, not the drive message.
TEST(showDirectory, refuses_missing_drive_and_path_and_leaves_everything_as_it_was) {
    struct Case {
        const char* what;
        const char* entry;
        const char* message;
    } cases[] = {
        {"\\DOS is read as \\:OS", "\\DOS", PATH_ERROR},
        {"a directory that does not exist", "C:\\NOWHERE", PATH_ERROR},
        {"a drive that is not there", "Q:\\", DRIVE_ERROR},
    };
    for (const Case& c : cases) {
        Drives drives = fixtureDrives();
        // The first Esc closes the message box and the last one ends the program. The listing
        // between them starts from whatever drive and directory the refused entry left.
        const auto run = runProgram("dump start.pgm\nkey f1\ntype " + std::string(c.entry) +
                                        "\nkey enter\ndump box.pgm\nkey esc\ndump closed.pgm\n" +
                                        listingScript("", "after.pgm") + "key esc\n",
                                    drives.options);
        EXPECT_EQ(run.status, 0) << c.what;
        const Dump box = loadDump(run.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 238, 92, c.message, 0, 15), "") << c.what;
        // Nothing listed, the menu bar drawn again, the box's area restored.
        EXPECT_EQ(differences(loadDump(run.dir / "closed.pgm"), loadDump(run.dir / "start.pgm"), 0, 0, 639, 479), "")
            << c.what;
        EXPECT_EQ(checkListing(loadDump(run.dir / "after.pgm"), DISK_ROOT), "") << c.what;
    }
}

// A path that would be accepted is typed but not entered. The screen alone could not show a
// changed drive or directory, so a default listing follows the comparison.
TEST(showDirectory, escape_at_the_prompt_changes_nothing) {
    Drives drives = fixtureDrives();
    const auto run = runProgram("dump start.pgm\nkey f1\ntype C:\\DOS\nkey esc\ndump closed.pgm\n" +
                                    listingScript("", "after.pgm") + "key esc\n",
                                drives.options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(differences(loadDump(run.dir / "closed.pgm"), loadDump(run.dir / "start.pgm"), 0, 0, 639, 479), "");
    EXPECT_EQ(checkListing(loadDump(run.dir / "after.pgm"), DISK_ROOT), "");
}

TEST(showDirectory, pages_hold_110_names) {
    struct Case {
        const char* what;
        int files;
    } cases[] = {
        {"110 entries fill one page; the prompt still follows, then the page is cleared", 110},
        {"111 entries: a second page with one name", 111},
        {"an empty root leaves the work area empty", 0},
    };
    for (const Case& c : cases) {
        // The files go into the root, where no "." and ".." entries are listed, so the number of
        // files is exactly the number of names.
        const auto cDrive = freshDir("-c");
        std::vector<std::string> names;
        for (int n = 0; n < c.files; ++n) {
            char name[16];
            snprintf(name, sizeof name, "F%03d.TXT", n);
            names.push_back(name);
            makeTree(cDrive, {name});
        }
        const auto run = runProgram("key f1\ntype c\nkey enter\ndump page1.pgm\nkey space\ndump page2.pgm\nkey esc\n",
                                    withArgs({"--drive", "C=" + cDrive.string()}));
        EXPECT_EQ(run.status, 0) << c.what;
        const Dump page1 = loadDump(run.dir / "page1.pgm");
        const Dump page2 = loadDump(run.dir / "page2.pgm");
        // Leaving here also keeps the subtraction of 110 below from wrapping around, as the sizes
        // are unsigned.
        if (c.files == 0) {
            EXPECT_TRUE(filled(page1, UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2, WORK_GREEN)) << c.what;
            continue;
        }
        // The first page: 110 of the names and the prompt below the last row.
        const std::vector<std::string> first = namesShown(page1);
        EXPECT_EQ(first.size(), 110u) << c.what;
        EXPECT_EQ(differences(page1, listingPage(first, true), UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2), "") << c.what;
        std::vector<std::string> rest = names;
        // Removing the first page's names leaves what the second must show: one name of 111, none
        // of 110. If page one repeated a name, fewer distinct names would be removed and the size
        // check below would fail.
        for (const auto& n : first) rest.erase(std::remove(rest.begin(), rest.end(), n), rest.end());
        EXPECT_EQ(rest.size(), names.size() - 110) << c.what << ": every name shown once";
        // After the key: the rest at the top of a fresh page.
        EXPECT_EQ(checkListing(page2, rest), "") << c.what;
    }
}

}  // namespace
