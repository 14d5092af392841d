// The message box and the file-name prompt over the main screen, reached through the
// VIEW menu (VENDOR SUPPORT, FILE), in headless runs of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/ui_glyphs.h"

using testing_support::pixelDifferences;
using testing_support::toneLines;

namespace {

using testing_support::Dump;
using testing_support::loadDump;
using testing_support::runProgram;
using testing_support::RunResult;

// Plays scripts of keys and mouse actions into runs of the program and compares the dumped screens
// with exact pixel positions and colours. Each script goes through one of the two menu paths
// below, then works the message box or the file-name prompt and dumps the screen between steps.
// Dumps taken before opening and after closing come from the same run, so a pixel left behind
// shows up as a difference. Where sound matters, the tones of the run are compared as well.
constexpr int STILL_RUNNING = 3;
constexpr char OPEN_VENDOR_SUPPORT[] = "key alt+v\nkey down\nkey down\nkey enter\n";
constexpr char OPEN_FILE_PROMPT[] = "key alt+v\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\n";
// The seven leading spaces belong to the text. Drawn from x 92 in cells 8 pixels wide, the first
// visible letter starts at 92 + 7 * 8 = 148.
constexpr char VENDOR_LINE[] = "       The TORV2 has no Vendor Support at this time.";

// The row comes before the column here, while Dump::filled takes x first: text(open, 237, 50, ...)
// looks at the cell whose top left pixel is x 50, y 237. The scale is fixed at 1, so each
// character is 8 pixels wide.
std::string text(const Dump& d, int y, int x, const std::string& s, int colour, int height, int background) {
    return glyphs::compareText([&d](int px, int py) { return int(d.at(px, py)); }, y, x, s, colour, 1, height,
                               background);
}

// The white box with its red frame is on the screen.
bool boxOpen(const Dump& d) { return d.filled(300, 223, 593, 237, 15) && d.filled(36, 222, 594, 222, 4); }

TEST(showMessage, shows_the_box_with_stop_sign_text_and_beep_and_restores_the_screen) {
    RunResult r = runProgram(std::string("dump before.pgm\n") + OPEN_VENDOR_SUPPORT + "dump open.pgm\nkey esc\n" +
                             "dump closed.pgm\n");
    ASSERT_EQ(r.status, STILL_RUNNING) << r.err;
    const Dump before = loadDump(r.dir / "before.pgm"), open = loadDump(r.dir / "open.pgm"),
               closed = loadDump(r.dir / "closed.pgm");
    ASSERT_TRUE(before.valid() && open.valid() && closed.valid());

    EXPECT_TRUE(open.filled(34, 220, 596, 221, 15) && open.filled(34, 269, 596, 270, 15));
    EXPECT_TRUE(open.filled(36, 222, 594, 222, 4) && open.filled(36, 268, 594, 268, 4));
    EXPECT_TRUE(open.filled(36, 222, 36, 268, 4) && open.filled(594, 222, 594, 268, 4));
    EXPECT_TRUE(open.filled(46, 237, 49, 251, 4));
    EXPECT_EQ(text(open, 237, 50, "STOP", 15, 16, 4), "");
    EXPECT_EQ(text(open, 238, 92, VENDOR_LINE, 0, 14, 15), "");
    // The 14-high line drawn at y 238 covers rows 238 to 251, so these two white bands are exactly
    // what is left of the box above and below it, right of the stop sign.
    EXPECT_TRUE(open.filled(92, 223, 593, 237, 15) && open.filled(92, 252, 593, 267, 15));
    // The list holds the tones of the whole run, so it also proves that closing with Esc adds no
    // sound.
    EXPECT_EQ(toneLines(r), (std::vector<std::string>{"tone 1000", "tone 800"}));

    // Box, pull-down and menu-bar tab are gone: the main screen is as it was.
    EXPECT_EQ(pixelDifferences(before, closed), 0);
}

TEST(showMessage, closes_only_on_esc_or_the_close_box) {
    struct Case {
        const char* what;
        const char* script;
        bool openAfter;
    } cases[] = {
        {"a click elsewhere only waits for the release", "click 300 300\n", true},
        {"a click inside the box", "click 300 240\n", true},
        {"other keys are consumed", "key x\nkey enter\nkey space\nkey up\n", true},
        {"Esc closes", "key esc\n", false},
        // The box reads one code per key: the 0 prefix is a key of its own, the scan code 27 then closes.
        {"an extended key with scan code 27 closes", "code 0:27\n", false},
        {"a click on the close box closes", "click 15 14\n", false},
        {"the close box's far corner", "click 35 34\n", false},
        {"just beside the close box", "click 36 34\n", true},
        {"a held button on the close box: still open while held", "move 20 20\npress\nwait 3\n", true},
        {"a held button on the close box closes on its release", "move 20 20\npress\nwait 3\nrelease\n", false},
    };
    // Each case gets a run of its own, so a box left open or a button left held cannot carry over
    // into the next case.
    for (const Case& c : cases) {
        RunResult r = runProgram(std::string(OPEN_VENDOR_SUPPORT) + c.script + "dump after.pgm\n");
        EXPECT_EQ(r.status, STILL_RUNNING) << c.what << r.err;
        const Dump after = loadDump(r.dir / "after.pgm");
        ASSERT_TRUE(after.valid()) << c.what;
        EXPECT_EQ(boxOpen(after), c.openAfter) << c.what;
        if (!c.openAfter) {
            EXPECT_TRUE(after.filled(18, 17, 32, 31, 7)) << c.what << ": the close box is raised";
        }
    }
}

TEST(promptFileName, echoes_into_the_file_name_prompt_and_esc_leaves_the_main_screen_as_it_was) {
    RunResult r = runProgram(std::string("dump before.pgm\n") + OPEN_FILE_PROMPT + "dump empty.pgm\ntype ab\n" +
                             "dump typed.pgm\nkey backspace\ndump deleted.pgm\nkey esc\ndump closed.pgm\n");
    ASSERT_EQ(r.status, STILL_RUNNING) << r.err;
    const Dump before = loadDump(r.dir / "before.pgm"), empty = loadDump(r.dir / "empty.pgm"),
               typed = loadDump(r.dir / "typed.pgm"), deleted = loadDump(r.dir / "deleted.pgm"),
               closed = loadDump(r.dir / "closed.pgm");
    ASSERT_TRUE(before.valid() && empty.valid() && typed.valid() && deleted.valid() && closed.valid());

    // The field: black, in a red border, the prompt above, the grey cursor at position 1.
    EXPECT_TRUE(empty.filled(53, 238, 578, 238, 4) && empty.filled(53, 264, 578, 264, 4));
    EXPECT_TRUE(empty.filled(53, 238, 53, 264, 4) && empty.filled(578, 238, 578, 264, 4));
    EXPECT_TRUE(empty.filled(64, 240, 576, 262, 0) && empty.filled(55, 240, 63, 256, 0));
    EXPECT_TRUE(empty.filled(56, 257, 63, 258, 7));
    // The cursor is 8 pixels wide and 2 high, so 16 pixels of colour 7 in the field mean one
    // cursor and no remains of another.
    EXPECT_EQ(empty.count(55, 240, 576, 262, 7), 16);
    EXPECT_EQ(text(empty, 224, 53, "ENTER FILE NAME:", 0, 14, 15), "");

    EXPECT_EQ(text(typed, 244, 56, "ab", 15, 14, 0), "");
    // Position n starts at x 56 + 8 * (n - 1): after two characters the cursor is at position 3, x
    // 72 to 79. The backspace below takes it back to x 64.
    EXPECT_TRUE(typed.filled(72, 257, 79, 258, 7));
    EXPECT_EQ(typed.count(55, 240, 576, 262, 7), 16);

    EXPECT_EQ(text(deleted, 244, 56, "a", 15, 14, 0), "");
    EXPECT_TRUE(deleted.filled(64, 244, 80, 256, 0));
    EXPECT_TRUE(deleted.filled(64, 257, 71, 258, 7));
    EXPECT_EQ(deleted.count(55, 240, 576, 262, 7), 16);

    EXPECT_TRUE(toneLines(r).empty());
    EXPECT_EQ(pixelDifferences(before, closed), 0);
}

TEST(promptFileName, full_field_keeps_the_cursor_under_the_last_character_and_refuses_more_with_a_beep) {
    const std::string full(65, 'w');
    RunResult r = runProgram(std::string(OPEN_FILE_PROMPT) + "type " + full + "\ndump full.pgm\nkey z\n" +
                             "dump refused.pgm\nkey up\nkey esc\n");
    ASSERT_EQ(r.status, STILL_RUNNING) << r.err;
    const Dump fullDump = loadDump(r.dir / "full.pgm"), refused = loadDump(r.dir / "refused.pgm");
    ASSERT_TRUE(fullDump.valid() && refused.valid());
    // The field is filled with 65 characters but only 64 are compared. The last cell, at x 56 + 64
    // * 8 = 568, also holds the cursor, and a 14-high cell at y 244 ends on row 257, the upper of
    // the two cursor rows. For the same reason the next check looks at row 258 alone.
    EXPECT_EQ(text(fullDump, 244, 56, full.substr(0, 64), 15, 14, 0), "");
    EXPECT_TRUE(fullDump.filled(568, 258, 575, 258, 7));
    // The second dump is taken before the arrow key, so this covers the refused z; the arrow key
    // shows only in the tones.
    EXPECT_EQ(pixelDifferences(fullDump, refused), 0);
    std::vector<std::string> threeBeeps;
    for (int i = 0; i < 3; ++i) threeBeeps.insert(threeBeeps.end(), {"tone 1000", "tone 800"});
    EXPECT_EQ(toneLines(r), threeBeeps) << "the 66th character and both codes of the arrow key are refused";
}

}  // namespace
