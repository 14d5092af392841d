// Save and restore of screen areas in the video memory beyond the visible rows.
#include <gtest/gtest.h>

#include <array>

#include "support/ui_machine.h"
#include "ui/boxes.h"
#include "ui/save_area.h"

namespace {

class SaveAreaTest : public ToolkitMachine {
protected:
    // A picture where every pixel's colour depends on its place, in all four planes.
    static int pattern(int x, int y) { return (x * 7 + y * 3 + x / 5) % 16; }
    void paintPattern() {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) machine().vga().putPixel(x, y, static_cast<uint8_t>(pattern(x, y)));
    }
    // Pixels of the rectangle that differ from the pattern shifted by (dx, dy).
    int differences(int x1, int y1, int x2, int y2, int dx = 0, int dy = 0) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (pixel(x, y) != pattern(x + dx, y + dy)) ++n;
        return n;
    }
};

TEST_ON(saveArea, SaveAreaTest, restores_the_whole_copied_span_and_nothing_beyond) {
    // x not a multiple of 8: the span starts at the byte boundary left of x and covers
    // ((width / 8 + 1) / 2 + 1) words per row.
    struct Case {
        int x, y, width, height;
        int spanLeft, spanRight;
    } cases[] = {
        {37, 100, 50, 20, 32, 95},    // 4 words
        {15, 64, 175, 109, 8, 199},   // the pull-down of seven items: byte columns 1-24
        {34, 220, 572, 54, 32, 623},  // the message box's save
        {15, 64, 601, 276, 8, 631},   // the work area of the file viewer
        {0, 0, 0, 1, 0, 15},          // one word of the first row
        {624, 479, 8, 1, 624, 639},   // the last row, to the right edge
    };
    for (const Case& c : cases) {
        paintPattern();
        saveArea(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.width),
                 static_cast<int16_t>(c.height), SaveAreaOffset);
        fill(0, 0, 0, 639, 479);
        restoreArea(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.width),
                    static_cast<int16_t>(c.height), SaveAreaOffset);
        const int bottom = c.y + c.height - 1;
        EXPECT_EQ(differences(c.spanLeft, c.y, c.spanRight, bottom), 0) << c.x << "," << c.y;
        // First and last rows by themselves, then the surroundings, which stay black.
        EXPECT_EQ(differences(c.spanLeft, c.y, c.spanRight, c.y), 0) << c.x << "," << c.y;
        EXPECT_EQ(differences(c.spanLeft, bottom, c.spanRight, bottom), 0) << c.x << "," << c.y;
        if (c.spanLeft > 0) {
            EXPECT_TRUE(filled(c.spanLeft - 8, c.y, c.spanLeft - 1, bottom, 0)) << c.x;
        }
        if (c.spanRight < 639) {
            EXPECT_TRUE(filled(c.spanRight + 1, c.y, c.spanRight + 8, bottom, 0)) << c.x;
        }
        if (c.y > 0) {
            EXPECT_TRUE(filled(c.spanLeft, c.y - 1, c.spanRight, c.y - 1, 0)) << c.x;
        }
        if (bottom < 479) {
            EXPECT_TRUE(filled(c.spanLeft, bottom + 1, c.spanRight, bottom + 1, 0)) << c.x;
        }
    }
}

TEST_ON(saveArea, SaveAreaTest, second_save_replaces_the_first) {
    paintPattern();
    saveArea(40, 100, 60, 30, SaveAreaOffset);
    saveArea(200, 300, 60, 30, SaveAreaOffset);
    fill(0, 0, 0, 639, 479);
    restoreArea(40, 100, 60, 30, SaveAreaOffset);
    // Byte column 5 at x 40 takes what was saved from byte column 25 at x 200, rows 300 on.
    EXPECT_EQ(differences(40, 100, 119, 129, 160, 200), 0);  // 5 words a row
}

TEST_ON(saveArea, SaveAreaTest, leaves_the_visible_screen_alone_while_saving_and_all_planes_writable_afterwards) {
    paintPattern();
    saveArea(34, 220, 572, 54, SaveAreaOffset);
    EXPECT_EQ(differences(0, 0, 639, 479), 0);
    EXPECT_EQ(machine().vga().sequencer(0x02), 0x0F);
    for (int colour : {15, 0, 10, 5}) {
        fill(colour, 100, 100, 140, 120);
        EXPECT_TRUE(filled(100, 100, 140, 120, colour)) << colour;
    }
    restoreArea(34, 220, 572, 54, SaveAreaOffset);
    EXPECT_EQ(machine().vga().sequencer(0x02), 0x0F);
    fill(13, 100, 100, 140, 120);
    EXPECT_TRUE(filled(100, 100, 140, 120, 13));
}

TEST_ON(saveArea, SaveAreaTest, message_box_closes_without_a_trace) {
    paintPattern();
    openMessageBox();
    EXPECT_TRUE(filled(37, 223, 593, 267, 15));
    drawStopSign();
    closeMessageBox();
    EXPECT_EQ(differences(0, 0, 639, 479), 0);
}

TEST_ON(saveArea, SaveAreaTest, work_area_save_covers_rows_64_to_339) {
    paintPattern();
    saveWorkArea();
    fill(2, 16, 64, 617, 438);
    restoreWorkArea();
    EXPECT_EQ(differences(16, 64, 617, 339), 0);
    EXPECT_TRUE(filled(16, 340, 617, 438, 2));
}

}  // namespace
