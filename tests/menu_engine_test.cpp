// The pull-down menu engine, seen through the VIEW menu from the main screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/viewer_screen.h"

using namespace testing_support;
using namespace viewer_screen;

namespace {

const std::vector<std::string> ViewLabels = {
    "README", "UPDATE.DRV", "VENDOR SUPPORT", "AVAILABLE DRIVERS", "COMPATIBLE DRIVERS", "FILE", "PRINT FILE"};

int barTop(int n) { return 65 + 15 * (n - 1); }

// The item whose bar is highlighted, 0 when none or more than one is; checks the labels' colours too.
int highlightedItem(const Dump& d) {
    int found = 0;
    for (int n = 1; n <= 7; ++n) {
        const bool on = d.at(186, barTop(n) + 7) == 9;
        const bool plain = d.at(186, barTop(n) + 7) == 15;
        if (!on && !plain) return 0;
        // The label's bottom glyph row lies on the separator line under the bar.
        const std::string label = readText(d, 25, 66 + 15 * (n - 1), 20, on ? 15 : 0, 14, 13);
        if (label != ViewLabels[static_cast<size_t>(n - 1)]) return 0;
        if (on) {
            if (found != 0) return 0;
            found = n;
        }
    }
    return found;
}

}  // namespace

TEST(runMenu, draws_the_tab_and_the_box_with_the_first_item_highlighted) {
    auto run = runProgram("dump main.pgm\nkey alt+v\ndump menu.pgm\nkey esc\nkey esc\n");
    const Dump d = loadDump(run.dir / "menu.pgm");
    const Dump main = loadDump(run.dir / "main.pgm");
    ASSERT_TRUE(d.valid());
    // The red tab with its white title and the white line at x 51; the bar beyond is cleared.
    EXPECT_EQ(d.count(16, 40, 50, 62, 4) + d.count(16, 40, 50, 62, 15), 35 * 23);
    EXPECT_GT(d.count(18, 40, 50, 62, 15), 20);
    EXPECT_TRUE(d.filled(51, 40, 51, 62, 15));
    EXPECT_TRUE(d.filled(52, 40, 617, 62, 7));
    // The white box with its black border and a separator under every row.
    EXPECT_TRUE(d.filled(189, 63, 189, 170, 15));
    EXPECT_TRUE(d.filled(16, 63, 189, 63, 15));
    EXPECT_TRUE(d.filled(16, 64, 16, 169, 0));
    EXPECT_TRUE(d.filled(188, 64, 188, 169, 0));
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(d.filled(16, 79 + 15 * k, 188, 79 + 15 * k, 0)) << k;
    EXPECT_EQ(highlightedItem(d), 1);
    EXPECT_TRUE(d.filled(17, 65, 24, 78, 9));
    // Outside the box the screen is untouched.
    for (int y = 64; y < 480; ++y)
        for (int x = 190; x < 640; ++x)
            if (d.at(x, y) != main.at(x, y)) {
                ADD_FAILURE() << "changed at " << x << "," << y;
                return;
            }
}

TEST(runMenu, up_and_down_move_the_bar_and_wrap_at_both_ends) {
    struct Step {
        const char* keys;
        int item;
    } steps[] = {
        {"key up", 7},    // Up on the first item wraps to the last
        {"key down", 1},  // Down on the last wraps to the first
        {"key down\nkey down", 3},
        {"key P", 4},  // the scan codes' characters act as Down and Up
        {"key H\nkey H", 2},
        {"key home\nkey end\nkey pgdn\nkey pgup\nkey f1\nkey x\nkey M\nkey right", 2},  // ignored
    };
    std::string script = "key alt+v\n";
    for (size_t n = 0; n < std::size(steps); ++n)
        script += std::string(steps[n].keys) + "\ndump " + std::to_string(n) + ".pgm\n";
    auto run = runProgram(script + "key esc\nkey esc\n");
    for (size_t n = 0; n < std::size(steps); ++n) {
        SCOPED_TRACE(steps[n].keys);
        const Dump d = loadDump(run.dir / (std::to_string(n) + ".pgm"));
        ASSERT_TRUE(d.valid());
        EXPECT_EQ(highlightedItem(d), steps[n].item);
    }
    EXPECT_EQ(beeps(run), 0);
}

TEST(runMenu, clicks_beside_the_bars_change_nothing) {
    // Separator rows, left and right of the bars, below the last item, elsewhere on the screen.
    const int points[][2] = {{100, 79}, {100, 94}, {100, 169}, {16, 70}, {188, 70}, {100, 171}, {400, 300}, {60, 50}};
    std::string script = "key alt+v\ndump before.pgm\n";
    for (const auto& p : points)
        script += "move " + std::to_string(p[0]) + " " + std::to_string(p[1]) + "\npress\nrelease\n";
    script += "dump clicked.pgm\nkey down\ndump down.pgm\nkey esc\nkey esc\n";
    auto run = runProgram(script);
    const Dump before = loadDump(run.dir / "before.pgm");
    const Dump clicked = loadDump(run.dir / "clicked.pgm");
    ASSERT_TRUE(clicked.valid());
    EXPECT_TRUE(sameRows(before, clicked, 0, 479));
    // The menu is still open and answers the keys.
    EXPECT_EQ(highlightedItem(loadDump(run.dir / "down.pgm")), 2);
    EXPECT_EQ(beeps(run), 0);
}

TEST(runMenu, esc_and_the_close_box_restore_the_screen_under_the_box) {
    const char* closings[] = {"key esc", "key down\nkey down\nkey esc", "move 25 24\npress\nrelease",
                              "move 15 14\npress\nrelease", "move 35 34\npress\nrelease"};
    for (const char* closing : closings) {
        SCOPED_TRACE(closing);
        auto run = runProgram(std::string("dump main.pgm\nkey alt+v\n") + closing + "\ndump closed.pgm\nkey esc\n");
        const Dump main = loadDump(run.dir / "main.pgm");
        const Dump closed = loadDump(run.dir / "closed.pgm");
        ASSERT_TRUE(closed.valid());
        // The close box is raised again, the menu bar redrawn, the rest exactly as before.
        EXPECT_TRUE(sameRows(main, closed, 0, 479));
        EXPECT_EQ(run.status, 0);
    }
}

TEST(runMenu, an_item_chosen_by_click_or_enter_runs_after_the_box_is_restored) {
    // VENDOR SUPPORT, item 3: its bar spans y 95 to 108 and x 17 to 187.
    const char* choices[] = {"key down\nkey down\nkey enter", "move 17 95\npress\nrelease",
                             "move 187 108\npress\nrelease"};
    for (const char* choice : choices) {
        SCOPED_TRACE(choice);
        auto run =
            runProgram(std::string("dump main.pgm\nkey alt+v\n") + choice + "\ndump box.pgm\nkey esc\nkey esc\n");
        const Dump main = loadDump(run.dir / "main.pgm");
        const Dump box = loadDump(run.dir / "box.pgm");
        ASSERT_TRUE(box.valid());
        EXPECT_EQ(readText(box, 92, 238, 62, 0, 14), "       The TORV2 has no Vendor Support at this time.");
        EXPECT_EQ(beeps(run), 1);
        // The area under the pull-down was restored before the message box opened.
        for (int y = 64; y <= 173; ++y)
            for (int x = 8; x <= 199; ++x)
                if (box.at(x, y) != main.at(x, y)) {
                    ADD_FAILURE() << "pull-down left at " << x << "," << y;
                    y = 1000;
                    break;
                }
    }
}
