// The file viewer, driven from the main screen through VIEW > FILE and VIEW > UPDATE.DRV
// on small fixture disks; the window's text is read back cell by cell from the dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/viewer_screen.h"

using namespace testing_support;
using namespace viewer_screen;

namespace {

// 98 distinct characters per line, so that every pan position shows its own part.
std::string patternLine(int length) {
    static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string line;
    for (int i = 0; i < length; ++i) line += alphabet[static_cast<size_t>(i) % alphabet.size()];
    return line;
}

// What a window row shows of a line at a pan position (74 characters from start).
std::string shown(const std::string& line, size_t start) {
    if (line.size() <= start) return "";
    std::string part = line.substr(start, 74);
    part.erase(part.find_last_not_of(' ') + 1);
    return part;
}

std::vector<std::string> expectedWindow(const std::vector<std::string>& lines, size_t first, size_t start = 0) {
    std::vector<std::string> rows;
    for (size_t k = 0; k < 22; ++k) rows.push_back(first + k < lines.size() ? shown(lines[first + k], start) : "");
    return rows;
}

struct ViewerRun {
    RunResult run;
    std::vector<Dump> dumps;
};

// Opens T.TXT from a disk holding the given lines, runs the steps (a dump command
// "dump N" where N counts from 0 is appended after each step), and closes with Esc.
ViewerRun viewLines(const std::vector<std::string>& lines, const std::vector<std::string>& steps) {
    const auto disk = freshDir("disk");
    writeLines(disk / "T.TXT", lines);
    std::string script = "dump main.pgm\n" + openFileScript("T.TXT");
    for (size_t n = 0; n < steps.size(); ++n) script += steps[n] + "\ndump " + std::to_string(n) + ".pgm\n";
    script += "key esc\ndump after.pgm\nkey esc\n";
    ViewerRun result;
    result.run = runProgram(script, onDisk(disk));
    for (size_t n = 0; n < steps.size(); ++n)
        result.dumps.push_back(loadDump(result.run.dir / (std::to_string(n) + ".pgm")));
    return result;
}

bool fourButtons(const Dump& d) { return d.at(531, 40) == 4 && d.at(532, 41) == 15 && d.at(553, 41) == 15; }
bool panButtonsOnly(const Dump& d) {
    return d.at(573, 40) == 4 && d.at(574, 41) == 15 && d.at(595, 41) == 15 && d.filled(520, 41, 572, 61, 7);
}

}  // namespace

TEST(viewFile, empty_file_shows_title_empty_window_and_pan_buttons) {
    auto v = viewLines({}, {"", "key left", "key right"});
    ASSERT_TRUE(v.dumps[0].valid());
    const Dump& d = v.dumps[0];
    EXPECT_EQ(readText(d, 65, 44, 10, 0), "T.TXT");
    EXPECT_TRUE(d.filled(16, 64, 617, 438, 0));
    EXPECT_TRUE(d.filled(15, 63, 618, 63, 15));
    EXPECT_TRUE(panButtonsOnly(d));
    // Left beeps and changes nothing; Right pans over nothing.
    EXPECT_EQ(beeps(v.run), 1);
    EXPECT_TRUE(sameRows(v.dumps[1], d, 0, 479));
    EXPECT_TRUE(v.dumps[2].filled(16, 64, 617, 438, 0));
    // Esc restores the main screen as it was.
    const Dump before = loadDump(v.run.dir / "main.pgm");
    const Dump after = loadDump(v.run.dir / "after.pgm");
    EXPECT_TRUE(sameRows(before, after, 0, 479));
    EXPECT_EQ(v.run.status, 0);
}

TEST(viewFile, files_up_to_21_lines_get_pan_buttons_and_ignore_up_and_down) {
    struct Case {
        int lines;
        bool scrolls;
        int beepsOnUpAndDown;
    } cases[] = {{21, false, 0}, {22, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto lines = numberedLines(c.lines);
        auto v = viewLines(lines, {"", "key up\nkey down"});
        ASSERT_TRUE(v.dumps[0].valid());
        EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 0));
        EXPECT_EQ(fourButtons(v.dumps[0]), c.scrolls);
        EXPECT_EQ(panButtonsOnly(v.dumps[0]), !c.scrolls);
        EXPECT_TRUE(sameRows(v.dumps[0], v.dumps[1], 0, 479));
        EXPECT_EQ(beeps(v.run), c.beepsOnUpAndDown);
    }
}

TEST(viewFile, scrolls_one_line_at_a_time_and_beeps_at_both_ends) {
    const auto lines = numberedLines(30);
    std::string eightDowns;
    for (int n = 0; n < 8; ++n) eightDowns += "key down\n";
    auto v = viewLines(lines, {"key down", "key up", "key up", eightDowns, "key down", "key down"});
    ASSERT_TRUE(v.dumps[5].valid());
    EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 1));
    EXPECT_EQ(readWindow(v.dumps[1]), expectedWindow(lines, 0));
    EXPECT_TRUE(sameRows(v.dumps[2], v.dumps[1], 0, 479));  // a further Up beeps
    EXPECT_EQ(readWindow(v.dumps[3]), expectedWindow(lines, 8));
    EXPECT_TRUE(sameRows(v.dumps[4], v.dumps[3], 0, 479));  // Down at the end beeps
    EXPECT_TRUE(sameRows(v.dumps[5], v.dumps[3], 0, 479));  // and so does a further Down
    EXPECT_EQ(beeps(v.run), 3);
}

TEST(viewFile, pans_in_three_fixed_steps) {
    std::vector<std::string> lines = {patternLine(98), "short line"};
    for (int n = 2; n < 25; ++n) lines.push_back(patternLine(60 + n));
    auto v = viewLines(lines, {"key right", "key right", "key right", "key left", "key left", "key left"});
    ASSERT_TRUE(v.dumps[5].valid());
    EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 0, 12));
    EXPECT_EQ(readWindow(v.dumps[1]), expectedWindow(lines, 0, 25));
    EXPECT_EQ(readConsoleRow(v.dumps[1], 7), "");  // shorter than 25 characters
    EXPECT_TRUE(sameRows(v.dumps[2], v.dumps[1], 0, 479));
    EXPECT_EQ(readWindow(v.dumps[3]), expectedWindow(lines, 0, 12));
    EXPECT_EQ(readWindow(v.dumps[4]), expectedWindow(lines, 0, 0));
    EXPECT_TRUE(sameRows(v.dumps[5], v.dumps[4], 0, 479));
    EXPECT_EQ(beeps(v.run), 2);
}

TEST(viewFile, a_short_line_fetched_after_panning_shows_nothing_of_the_old_one) {
    // Line 0 and line 22 are short; every line around them is long.
    std::vector<std::string> lines = {"short0"};
    for (int n = 1; n < 22; ++n) lines.push_back(patternLine(98));
    lines.push_back("short22");
    lines.push_back(patternLine(98));
    auto v = viewLines(lines, {"key right\nkey right\nkey down", "key up"});
    ASSERT_TRUE(v.dumps[1].valid());
    EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 1, 25));
    EXPECT_EQ(readConsoleRow(v.dumps[0], 27), "");
    EXPECT_EQ(readWindow(v.dumps[1]), expectedWindow(lines, 0, 25));
    EXPECT_EQ(readConsoleRow(v.dumps[1], 6), "");
}

TEST(viewFile, tabs_show_as_one_blank_and_long_lines_are_split) {
    const std::string longLine = patternLine(250);
    std::vector<std::string> lines = {"a\tb\t\tc", longLine};
    for (int n = 0; n < 18; ++n) lines.push_back("after " + std::to_string(n));
    auto v = viewLines(lines, {""});
    ASSERT_TRUE(v.dumps[0].valid());
    const auto window = readWindow(v.dumps[0]);
    EXPECT_EQ(window[0], "a b  c");
    // 250 characters are read as lines of 99, 99 and 52.
    EXPECT_EQ(window[1], longLine.substr(0, 74));
    EXPECT_EQ(window[2], longLine.substr(99, 74));
    EXPECT_EQ(window[3], longLine.substr(198));
    EXPECT_EQ(window[4], "after 0");
    EXPECT_EQ(window[21], "after 17");
    // 22 lines in all: the split parts count as lines, so all four buttons are there.
    EXPECT_TRUE(fourButtons(v.dumps[0]));
}

TEST(viewFile, shows_a_long_file_up_to_its_5000th_line) {
    const auto lines = numberedLines(5003);
    std::string toTheEnd;
    for (int n = 0; n < 5000 - 22; ++n) toTheEnd += "key down\n";
    auto v = viewLines(lines, {toTheEnd, "key down"});
    ASSERT_TRUE(v.dumps[1].valid());
    EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 5000 - 22));
    EXPECT_TRUE(sameRows(v.dumps[1], v.dumps[0], 0, 479));
    EXPECT_EQ(beeps(v.run), 1);
}

TEST(viewFile, holding_the_down_button_scrolls_to_the_end_and_keeps_beeping) {
    const auto lines = numberedLines(30);
    auto v = viewLines(lines, {"move 563 51\npress\nwait 40", "release"});
    ASSERT_TRUE(v.dumps[1].valid());
    // While held the button is shown pressed flat; the view has reached the end.
    EXPECT_TRUE(v.dumps[0].filled(553, 41, 573, 44, 7));
    EXPECT_EQ(readWindow(v.dumps[0]), expectedWindow(lines, 8));
    EXPECT_GE(beeps(v.run), 2);
    // Released: raised again, the view stays at the end.
    EXPECT_TRUE(v.dumps[1].filled(553, 41, 570, 41, 15));
    EXPECT_EQ(readText(v.dumps[1], 560, 45, 1, 0, 14), "\x19");
    EXPECT_EQ(readWindow(v.dumps[1]), expectedWindow(lines, 8));
}

TEST(viewFile, missing_and_compressed_files_are_reported_in_the_file_box) {
    const std::string compressed1 = "ERROR: The file selected is compressed.  Please run the";
    const std::string compressed2 = "       decompression program and retry this operation.";
    const std::string missing1 = "ERROR: Can't find file, or file does not exist.  Please check";
    const std::string missing2 = "       to see that the correct disk is inserted, and retry.";
    struct Case {
        const char* what;
        const char* diskFile;  // the one file on the disk, or none
        std::string script;
        std::string shownName;
        const std::string& line1;
        const std::string& line2;
    } cases[] = {
        {"update notes compressed", "UPDATE._DR", viewMenuItemScript(2), "UPDATE.DRV", compressed1, compressed2},
        {"update notes missing", nullptr, viewMenuItemScript(2), "UPDATE.DRV", missing1, missing2},
        {"typed name missing", "UPDATE._DR", openFileScript("NOPE.TXT"), "NOPE.TXT", missing1, missing2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto disk = freshDir("disk");
        if (c.diskFile) writeLines(disk / c.diskFile, {"packed"});
        auto run =
            runProgram("dump main.pgm\n" + c.script + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n", onDisk(disk));
        const Dump box = loadDump(run.dir / "box.pgm");
        ASSERT_TRUE(box.valid());
        EXPECT_TRUE(box.filled(34, 220, 596, 221, 15));
        EXPECT_TRUE(box.filled(36, 222, 594, 222, 4));
        EXPECT_EQ(readText(box, 92, 226, 20, 0, 14), "FILE:  " + c.shownName);
        EXPECT_EQ(readText(box, 92, 240, 62, 0, 14), c.line1);
        EXPECT_EQ(readText(box, 92, 254, 62, 0, 14), c.line2);
        EXPECT_EQ(beeps(run), 1);
        // Nothing else was drawn: the work area and the lower band are as before.
        EXPECT_TRUE(sameRows(loadDump(run.dir / "main.pgm"), loadDump(run.dir / "after.pgm"), 63, 479));
    }
}

TEST(viewFile, root_readme_mode_shows_the_framework_title) {
    // VIEW > README > FRAMEWORK shows the disk's root README whatever the names.
    const std::string framework = "key alt+v\nkey enter\nkey down\nkey down\nkey down\nkey enter\n";
    {
        const auto disk = freshDir("disk");
        writeLines(disk / "README", {"root readme"});
        auto run = runProgram(framework + "dump view.pgm\nkey esc\nkey esc\n", onDisk(disk));
        const Dump d = loadDump(run.dir / "view.pgm");
        ASSERT_TRUE(d.valid());
        EXPECT_EQ(readText(d, 65, 44, 60, 0), "Framework README (with other misc. information)");
        EXPECT_EQ(readConsoleRow(d, 6), "root readme");
    }
    {
        const auto disk = freshDir("disk");
        auto run = runProgram(framework + "dump box.pgm\nkey esc\nkey esc\n", onDisk(disk));
        const Dump box = loadDump(run.dir / "box.pgm");
        ASSERT_TRUE(box.valid());
        EXPECT_EQ(readText(box, 92, 226, 20, 0, 14), "FILE:  README");
        EXPECT_EQ(readText(box, 92, 240, 62, 0, 14), "ERROR: Can't find file, or file does not exist.  Please check");
    }
}
