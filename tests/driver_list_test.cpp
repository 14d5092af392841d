// The driver lists of VIEW > AVAILABLE DRIVERS and VIEW > COMPATIBLE DRIVERS, read from
// fixture root READMEs whose marker lines start with « (AEh) and » (AFh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/viewer_screen.h"

using namespace testing_support;
using namespace viewer_screen;

namespace {

const std::string Start = "\xAE";  // «
const std::string End = "\xAF";    // »
// The box breaks one message over two lines; the seven blanks that open the second put its text
// under the word after "ERROR: ", and they belong to the comparison.
const std::string NoInfo1 = "ERROR: Unable to find Available & Compatible Driver info.";
const std::string NoInfo2 = "       in the file README.  Unable to display.";

constexpr int AVAILABLE = 4;  // VIEW menu items
constexpr int COMPATIBLE = 5;

// The list lines drawn in white from x 31 at y 72, 84, ... until a row shows nothing.
std::vector<std::string> listedLines(const Dump& d) {
    std::vector<std::string> lines;
    // Rows start 12 apart and are read 14 high, so the last y is 336 (336 + 14 = 350). That makes
    // 23 rows, one more than the longest list expected below, so a surplus line would be read too
    // and fail the comparison.
    for (int y = 72; y + 14 <= 350; y += 12) {
        std::string line = readText(d, 31, y, 73, 15, 14);
        // A blank row ends the list, so a line drawn below a gap is not returned; the tests that
        // care about stray drawing count pixels as well.
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

struct ListRun {
    RunResult run;
    Dump shown;
};

// Asks for the lists in turn (dumping after the last) on a disk with the README given.
ListRun askLists(const std::string& readme, const std::vector<int>& items, bool closeBox = false) {
    const auto disk = freshDir("disk");
    writeBytes(disk / "README", readme);
    std::string script;
    for (int item : items) script += viewMenuItemScript(item);
    script += "dump shown.pgm\n";
    // The dump is taken while the error box is still open. The box then needs an Esc of its own,
    // before the Esc that ends each script.
    if (closeBox) script += "key esc\n";
    script += "key esc\n";
    ListRun result;
    result.run = runProgram(script, onDisk(disk));
    result.shown = loadDump(result.run.dir / "shown.pgm");
    return result;
}

bool errorBoxShown(const Dump& d) {
    return readText(d, 92, 226, 62, 0, 14) == NoInfo1 && readText(d, 92, 240, 62, 0, 14) == NoInfo2;
}

}  // namespace

// The label after a start marker, such as " available", is not part of the list. Which block is
// drawn depends on its position: the first answers AVAILABLE and the second COMPATIBLE, as the
// unlabelled blocks of the next test show.
TEST(showDriverList, draws_the_block_asked_for) {
    const std::string readme = Start + " available\r\nVGA DRIVER ONE\r\nVGA DRIVER TWO\r\n" + End + "\r\ntext\r\n" +
                               Start + " compatible\r\nCOMPATIBLE A\r\n" + End + "\r\nrest\r\n";
    struct Case {
        int item;
        std::vector<std::string> lines;
    } cases[] = {
        {AVAILABLE, {"VGA DRIVER ONE", "VGA DRIVER TWO"}},
        {COMPATIBLE, {"COMPATIBLE A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto r = askLists(readme, {c.item});
        ASSERT_TRUE(r.shown.valid());
        EXPECT_EQ(listedLines(r.shown), c.lines);
        // White text on the panel colour and nothing else in the upper work area.
        const int drawn = r.shown.count(16, 64, 617, 349, 15);
        // Both ends are included: 617 - 16 + 1 = 602 columns and 349 - 64 + 1 = 286 rows. The two
        // counts add up to the full area only if no pixel has a third colour.
        EXPECT_EQ(r.shown.count(16, 64, 617, 349, 2) + drawn, 602 * 286);
        EXPECT_EQ(beeps(r.run), 0);
    }
}

TEST(showDriverList, a_later_list_replaces_the_earlier_one) {
    const std::string readme = Start + "\r\nAVAILABLE ONE\r\n" + End + "\r\n" + Start +
                               "\r\nCOMPATIBLE ONE\r\nCOMPATIBLE TWO\r\nCOMPATIBLE THREE\r\n" + End + "\r\n";
    auto twice = askLists(readme, {AVAILABLE, AVAILABLE});
    auto once = askLists(readme, {AVAILABLE});
    ASSERT_TRUE(twice.shown.valid());
    // Drawing the same list again over itself must leave the same screen as drawing it once.
    EXPECT_TRUE(sameRows(twice.shown, once.shown, 0, 479));
    auto replaced = askLists(readme, {COMPATIBLE, AVAILABLE});
    EXPECT_EQ(listedLines(replaced.shown), std::vector<std::string>{"AVAILABLE ONE"});
    // The single line fills rows 72 to 85, so everything from row 86 down has to be panel colour
    // again. The three lines of the COMPATIBLE list reached further, and whatever remained of them
    // would show here.
    EXPECT_TRUE(replaced.shown.filled(16, 86, 617, 349, 2));
}

TEST(showDriverList, reports_a_missing_block) {
    std::string lateMarker;
    for (int n = 0; n < 22; ++n) lateMarker += "line\r\n";
    lateMarker += Start + "\r\nTOO LATE\r\n" + End + "\r\n";  // the marker is the 23rd line read
    // A lone block counts as the first one, so only the request for the second fails. A marker
    // with no line after it is treated as missing, and so is one with a space before it.
    struct Case {
        const char* what;
        std::string readme;
        int item;
    } cases[] = {
        {"one block only, compatible asked", Start + "\r\nONLY\r\n" + End + "\r\n", COMPATIBLE},
        {"marker on the last line read", "first\r\n" + Start + "\r\n", AVAILABLE},
        {"marker beyond the 22nd line", lateMarker, AVAILABLE},
        {"empty README", "", AVAILABLE},
        {"marker not at the line start", " " + Start + "\r\nX\r\n" + End + "\r\n", AVAILABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = askLists(c.readme, {c.item}, true);
        ASSERT_TRUE(r.shown.valid());
        EXPECT_TRUE(errorBoxShown(r.shown));
        EXPECT_EQ(beeps(r.run), 1);
        // The upper work area was cleared to the panel colour before the box opened.
        EXPECT_TRUE(r.shown.filled(16, 64, 617, 219, 2));
    }
}

TEST(showDriverList, edge_blocks_draw_what_lies_between_the_markers) {
    std::string unterminated = Start + "\r\n";
    for (int n = 0; n < 30; ++n) unterminated += "DRV " + std::to_string(n) + "\r\n";
    const std::string longLine(90, 'W');
    // An empty block is not a missing one: it draws no lines, but it gives no error box and no
    // beep either. The first end marker closes the block, even when another follows.
    struct Case {
        const char* what;
        std::string readme;
        std::vector<std::string> lines;
    } cases[] = {
        {"end marker right after the start", Start + "\r\n" + End + "\r\nNOT SHOWN\r\n" + End + "\r\n", {}},
        {"no end marker: up to the last line read",
         unterminated,
         {"DRV 0",  "DRV 1",  "DRV 2",  "DRV 3",  "DRV 4",  "DRV 5",  "DRV 6",  "DRV 7",
          "DRV 8",  "DRV 9",  "DRV 10", "DRV 11", "DRV 12", "DRV 13", "DRV 14", "DRV 15",
          "DRV 16", "DRV 17", "DRV 18", "DRV 19", "DRV 20", "DRV 21"}},
        {"a long line is cut at the work area's edge",
         Start + "\r\n" + longLine + "\r\n" + End + "\r\n",
         {longLine.substr(0, 73)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = askLists(c.readme, {AVAILABLE});
        ASSERT_TRUE(r.shown.valid());
        EXPECT_EQ(listedLines(r.shown), c.lines);
        EXPECT_EQ(beeps(r.run), 0);
        // The 73 characters kept start at x 31 and, at 8 pixels each, end at 31 + 73 * 8 - 1 =
        // 614. Columns 615 to 617 must therefore hold no white, and the white line at x 618 must
        // be unbroken.
        EXPECT_EQ(r.shown.count(615, 64, 617, 349, 15), 0);
        EXPECT_TRUE(r.shown.filled(618, 63, 618, 349, 15));
    }
}

TEST(showDriverList, reports_a_missing_or_compressed_readme) {
    struct Case {
        const char* diskFile;
        std::string line1;
    } cases[] = {
        {nullptr, "ERROR: Can't find file, or file does not exist.  Please check"},
        {"README._", "ERROR: The file selected is compressed.  Please run the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        const auto disk = freshDir("disk");
        // With a null name nothing is written, so the disk has no README in either form. The
        // content "packed" has no compression header, so the name README._ alone must lead to the
        // second message.
        if (c.diskFile) writeBytes(disk / c.diskFile, "packed\r\n");
        // Three dumps: the screen before the menu is used, the open box, and the screen after Esc
        // has closed it. The first and the last are compared below to show that the box left no
        // trace.
        auto run = runProgram(
            "dump main.pgm\n" + viewMenuItemScript(AVAILABLE) + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n",
            onDisk(disk));
        const Dump box = loadDump(run.dir / "box.pgm");
        ASSERT_TRUE(box.valid());
        EXPECT_EQ(readText(box, 92, 226, 20, 0, 14), "FILE:  README");
        EXPECT_EQ(readText(box, 92, 240, 62, 0, 14), c.line1);
        EXPECT_EQ(beeps(run), 1);
        // Nothing is drawn on the work area.
        EXPECT_TRUE(sameRows(loadDump(run.dir / "main.pgm"), loadDump(run.dir / "after.pgm"), 63, 479));
    }
}
