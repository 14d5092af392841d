// The ROM-font text renderer, drawn on a simulated PC in the test process and compared
// pixel by pixel with the font tables.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_machine.h"
#include "ui/text.h"

namespace {

constexpr int BACKGROUND = 5;

TEST_ON(drawText, ToolkitMachine, draws_glyph_bits_for_every_height_and_scale) {
    struct Case {
        const char* what;
        std::string text;
        int scale, height;
    } cases[] = {
        {"16-high, scale 1", "Ag", 1, 16},
        {"14-high, scale 1", "Wy", 1, 14},
        {"scale 0 in the 14-high font: 8 x 28 cells, advance 8", "Hj", 0, 14},
        {"a negative scale acts as scale 0", "Hj", -1, 14},
        {"scale 2 in the 16-high font: 16 x 32 cells, advance 16", "Ok", 2, 16},
        {"scale 3 in the 14-high font", "M", 3, 14},
        {"8-high at scale 1 sits one row lower, the code before shows on top", "EXIT", 1, 8},
        {"8-high at scale 0 is taken unshifted", "EXIT", 0, 8},
        {"8-high code 0 takes a blank row from before the table", std::string("\0A", 2), 1, 8},
        {"codes 128-255 in the 16-high font", "\x80\xB0\xC9\xDB\xE1\xFE", 1, 16},
        {"codes 128-255 in the 14-high font", "\x80\xB0\xC9\xDB\xE1\xFE", 1, 14},
        {"code 14, the music note", "\x0E", 1, 16},
        {"a line feed leaves a blank cell of the normal width", "A\nB", 1, 16},
        {"a line feed at scale 2 leaves a double-width cell", "A\nB", 2, 16},
    };
    for (const Case& c : cases) {
        fill(BACKGROUND, 0, 0, 639, 479);
        // drawText stops at the NUL, so strings holding code 0 go through drawChar.
        if (c.text.find('\0') != std::string::npos) {
            for (size_t n = 0; n < c.text.size(); ++n)
                drawChar(100, static_cast<int16_t>(40 + 8 * n), static_cast<uint8_t>(c.text[n]), 14, 1,
                         static_cast<int16_t>(c.height));
        } else {
            drawText(100, 40, c.text.c_str(), 14, static_cast<int16_t>(c.scale), static_cast<int16_t>(c.height));
        }
        EXPECT_EQ(glyphs::compareText(pixels(), 100, 40, c.text, 14, c.scale, c.height, BACKGROUND), "") << c.what;

        // Nothing outside the cells: the next cell and the rows below are untouched.
        const int sx = c.scale > 0 ? c.scale : 1, sy = c.scale > 0 ? c.scale : 2;
        const int right = 40 + static_cast<int>(c.text.size()) * 8 * sx;
        const int bottom = 100 + c.height * sy;
        EXPECT_TRUE(filled(right, 90, right + 40, bottom + 10, BACKGROUND)) << c.what;
        EXPECT_TRUE(filled(30, bottom, right, bottom + 10, BACKGROUND)) << c.what;
        EXPECT_TRUE(filled(30, 90, right, 99, BACKGROUND)) << c.what;
    }
}

TEST_ON(drawText, ToolkitMachine, empty_string_draws_nothing) {
    fill(BACKGROUND, 0, 0, 639, 479);
    drawText(100, 40, "", 14, 1, 16);
    EXPECT_TRUE(filled(0, 0, 639, 479, BACKGROUND));
}

TEST_ON(drawText, ToolkitMachine, only_set_bits_change_and_the_second_colour_wins) {
    // A picture of two colours under the text: the clear bits keep it.
    fill(1, 0, 0, 639, 479);
    fill(12, 44, 100, 60, 115);
    drawText(100, 40, "WW", 4, 1, 16);
    drawText(100, 40, "WW", 11, 1, 16);
    int wrong = 0;
    for (int y = 100; y < 116; ++y)
        for (int x = 40; x < 56; ++x) {
            const bool set = glyphs::glyphRow('W', 16, y - 100, true) & (0x80 >> ((x - 40) % 8));
            const bool inPatch = x >= 44 && x <= 60 && y <= 115;
            const int want = set ? 11 : (inPatch ? 12 : 1);
            if (pixel(x, y) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_ON(drawText, ToolkitMachine, leaves_the_graphics_controller_as_the_graphics_layer_expects) {
    fill(BACKGROUND, 0, 0, 639, 479);
    drawText(200, 300, "Mix", 9, 1, 14);
    EXPECT_EQ(machine().vga().graphicsController(0x01), 0x00);  // set/reset disabled
    EXPECT_EQ(machine().vga().graphicsController(0x08), 0xFF);  // bit mask open
    // The graphics layer draws every colour through all four planes afterwards.
    fill(15, 300, 200, 323, 213);
    EXPECT_TRUE(filled(300, 200, 323, 213, 15));
    fill(0, 300, 200, 323, 213);
    EXPECT_TRUE(filled(300, 200, 323, 213, 0));
}

TEST_ON(drawText, ToolkitMachine, plot_pixel_sets_one_pixel_in_all_planes_and_keeps_its_neighbours) {
    fill(BACKGROUND, 0, 0, 639, 479);
    struct Case {
        int x, y, colour;
    } cases[] = {{0, 0, 15}, {7, 0, 10}, {8, 1, 1}, {333, 240, 8}, {639, 479, 12}};
    for (const Case& c : cases) {
        plotPixel(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.colour));
        EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    // Off the screen nothing is drawn, nor wrapped onto another row.
    plotPixel(-1, 10, 15);
    plotPixel(640, 10, 15);
    plotPixel(10, 480, 15);
    drawText(400, 632, "WW", 15, 1, 16);  // the second W lies beyond the right edge
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (pixel(x, y) != BACKGROUND) ++changed;
    int glyphBits = 0;
    for (int i = 0; i < 16; ++i) glyphBits += __builtin_popcount(glyphs::glyphRow('W', 16, i, true));
    EXPECT_EQ(glyphs::compareText(pixels(), 400, 632, "W", 15, 1, 16, BACKGROUND), "");
    EXPECT_EQ(changed, 5 + glyphBits);
}

}  // namespace
