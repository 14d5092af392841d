// Boxes, buttons and panels drawn on a simulated PC in the test process.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/ui_machine.h"
#include "ui/boxes.h"
#include "ui/lower_panel.h"
#include "ui/session.h"

namespace {

// Adds whole-screen snapshots to the toolkit machine, so a test can check what a procedure paints
// and also that it leaves everything else alone.
class BoxesTest : public ToolkitMachine {
protected:
    // Pixels go in row by row, so (x, y) sits at y * 640 + x, the index changedOutside uses.
    std::vector<uint8_t> screen() {
        std::vector<uint8_t> s;
        s.reserve(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) s.push_back(static_cast<uint8_t>(pixel(x, y)));
        return s;
    }
    // Pixels that differ from an earlier screen outside the inclusive rectangle.
    int changedOutside(const std::vector<uint8_t>& before, int x1, int y1, int x2, int y2) {
        // A stray pixel painted in the colour it already had is not counted, so the tests first
        // fill the screen with a colour that contrasts with the drawing.
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (!(x >= x1 && x <= x2 && y >= y1 && y <= y2) && pixel(x, y) != before[y * 640 + x]) ++n;
        return n;
    }
};

TEST_ON(drawBevelBox, BoxesTest, bevel_box_spans_w_plus_one_columns_with_a_grey_face_and_redraws_alike) {
    fill(2, 0, 0, 639, 479);
    const auto before = screen();
    // Width and height are distances to the far edge: 15 + 20 gives last column 35 and 14 + 20
    // gives last row 34, so the box covers 21 by 21 pixels.
    drawBevelBox(15, 14, 20, 20);
    EXPECT_TRUE(filled(18, 17, 32, 31, 7));
    EXPECT_EQ(pixel(15, 14), 15);
    EXPECT_EQ(pixel(35, 34), 8);
    EXPECT_TRUE(filled(16, 15, 32, 15, 15) && filled(16, 16, 16, 31, 15));  // inside the white band
    EXPECT_TRUE(filled(18, 33, 33, 33, 8) && filled(34, 16, 34, 33, 8));    // inside the dark band
    EXPECT_EQ(changedOutside(before, 15, 14, 35, 34), 0);
    const auto once = screen();
    drawBevelBox(15, 14, 20, 20);
    EXPECT_EQ(screen(), once);
    // Takes no position, so an unchanged screen shows that it repaints this same box at (15, 14).
    repaintCloseBox();
    EXPECT_EQ(screen(), once);
}

TEST_ON(repaintMenuButton, BoxesTest, menu_button_repaint_looks_as_drawn_and_lamp_follows_the_beep_switch) {
    for (int16_t beep : {0, 1}) {
        BeepEnabled = beep;
        // Wipes the previous pass, so the lamp colour checked below comes from this pass's
        // drawing.
        fill(2, 0, 0, 639, 479);
        clearMenuBar();
        drawMenuBar();
        EXPECT_TRUE(filled(552, 56, 564, 59, beep ? 10 : 0)) << beep;
        const auto drawn = screen();
        for (int16_t x1 : {32, 113, 194}) {
            repaintMenuButton(x1);
            EXPECT_EQ(screen(), drawn) << x1;
        }
        // Flipping the switch paints nothing by itself; drawBeepLamp reads it. The snapshot from
        // before the flip then shows that only the lamp's rectangle changed.
        BeepEnabled = static_cast<int16_t>(1 - beep);
        drawBeepLamp();
        EXPECT_TRUE(filled(552, 56, 564, 59, beep ? 0 : 10)) << beep;
        EXPECT_EQ(changedOutside(drawn, 552, 56, 564, 59), 0) << beep;
    }
}

TEST_ON(drawPullDownFrame, BoxesTest, pull_down_frame_returns_its_bottom_edge_and_draws_the_separators) {
    struct Case {
        // The bottom edge is 64 + 15 * count: 7 entries give 169 and 13 give 259.
        int16_t count, plus, minus, bottom;
    } cases[] = {{7, 2, 0, 169}, {13, 8, 0, 259}};
    for (const Case& c : cases) {
        fill(2, 0, 0, 639, 479);
        const auto before = screen();
        EXPECT_EQ(drawPullDownFrame(c.count, c.plus, c.minus), c.bottom);
        // The last separator falls on the bottom edge: for 7 entries, 79 + 15 * 6 = 169.
        for (int k = 0; k < c.count; ++k) EXPECT_TRUE(filled(16, 79 + 15 * k, 188, 79 + 15 * k, 0)) << k;
        EXPECT_TRUE(filled(16, 64, 16, c.bottom, 0));
        EXPECT_TRUE(filled(188, 64, 188, c.bottom, 0));
        EXPECT_TRUE(filled(16, 63, 189, 63, 15));
        EXPECT_TRUE(filled(189, 63, 189, c.bottom + 1, 15));
        EXPECT_TRUE(filled(17, 65, 187, 78, 15));
        EXPECT_EQ(changedOutside(before, 16, 63, 189, c.bottom + 1), 0);
    }
}

TEST_ON(clearWorkArea, BoxesTest, work_area_fills_keep_what_they_must) {
    fill(5, 0, 0, 639, 479);
    fill(3, 311, 440, 311, 443);
    // Leaves the column white just below the work area's frame, so finding colour 3 there at the
    // end proves that clearWorkArea repainted it.
    fill(15, 311, 440, 311, 443);
    auto before = screen();
    clearUpperWorkArea(2);
    EXPECT_TRUE(filled(16, 64, 617, 349, 2));
    EXPECT_EQ(changedOutside(before, 16, 64, 617, 349), 0);

    before = screen();
    clearWorkArea(9);
    // The full work area reaches down to row 438, while the upper one ends at 349. The white frame
    // lies one pixel outside the fill on each side.
    EXPECT_TRUE(filled(16, 64, 617, 438, 9));
    EXPECT_TRUE(filled(15, 63, 618, 63, 15) && filled(15, 439, 618, 439, 15));
    EXPECT_TRUE(filled(15, 63, 15, 439, 15) && filled(618, 63, 618, 439, 15));
    EXPECT_TRUE(filled(311, 440, 311, 443, 3)) << "the divider's end in the rim is taken away";
}

TEST_ON(openMessageBox, BoxesTest, message_box_and_stop_sign) {
    fill(2, 0, 0, 639, 479);
    const auto before = screen();
    openMessageBox();
    // Comes after the box because the sign is painted inside it, left of the white text area that
    // starts at x 90.
    drawStopSign();
    EXPECT_TRUE(filled(34, 220, 596, 221, 15) && filled(34, 269, 596, 270, 15));
    EXPECT_TRUE(filled(36, 222, 594, 222, 4) && filled(36, 268, 594, 268, 4));
    EXPECT_TRUE(filled(36, 222, 36, 268, 4) && filled(594, 222, 594, 268, 4));
    EXPECT_TRUE(filled(90, 223, 593, 267, 15));
    EXPECT_TRUE(filled(46, 237, 49, 251, 4) && filled(56, 229, 74, 236, 4) && filled(56, 253, 74, 259, 4));
    // Four 8-pixel cells cover x 50 to 81. An empty result means that the set bits are white and
    // the clear bits show the sign's red.
    EXPECT_EQ(glyphs::compareText(pixels(), 237, 50, "STOP", 15, 1, 16, 4), "");
    EXPECT_EQ(changedOutside(before, 34, 220, 596, 270), 0);
}

TEST_ON(drawLowerPanel, ToolkitMachine, gathers_the_status_once_and_shows_the_held_texts_on_every_drawing) {
    // Zero marks the status as not yet gathered, so the first drawing has to fill StatusTexts.
    StatusComputed = 0;
    drawLowerPanel();
    EXPECT_EQ(StatusComputed, 1);
    EXPECT_STREQ(StatusTexts[0], "640");
    EXPECT_STREQ(StatusTexts[2], "Not Installed");
    // A second drawing shows what is held, without asking the BIOS again.
    std::strcpy(StatusTexts[0], "1");
    // Wipes the first panel, so the text compared below can only come from the second drawing.
    fill(2, 0, 0, 639, 479);
    drawLowerPanel();
    EXPECT_STREQ(StatusTexts[0], "1");
    // The two blanks cover the cells where "640" had its other digits; they must show the panel's
    // colour 3, not the fill's 2.
    EXPECT_EQ(glyphs::compareText(pixels(), 369, 503, "1  ", 0, 1, 14, 3), "");
}

}  // namespace
