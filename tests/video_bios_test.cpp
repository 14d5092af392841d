// Interrupt 10h, the graphics layer and the console output, on a Vga of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/firmware/video_bios.h"
#include "platform/pc/fonts.h"

namespace {

using pc::VideoBios;

// Tests here send register sets and drawing calls to a VideoBios, then read the result back from
// the Vga it draws on: pixels, text cells, cursor and registers. The constructor sets mode 12h, so
// a test starts on a 640 by 480 graphics screen and asks for mode 03h itself when it needs text
// cells. Mode changes and bells come back through two callbacks that write to the fixture's own
// members. Console positions count from 1, while the reading helpers and the Vga cursor count from
// 0.
class videoBios : public ::testing::Test {
protected:
    videoBios()
        : vga(pc::VgaConfig{}),
          bios(
              vga, pc::VideoBiosConfig{0x08, 0x02}, [this](int mode) { modes.push_back(mode); }, [this] { ++bells; }) {
        // This call already goes through the mode callback, so modes holds 0x12 before a test body
        // runs.
        setMode(0x12);
    }
    // Registers go in by value and come back as the interrupt left them, so a test can check both
    // results and registers that must stay unchanged.
    pc::Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        bios.interrupt10(r);
        return r;
    }
    // The 8-bit mode widens to AX with AH 0, which is the set-mode function: 0x13 becomes AX
    // 0013h.
    void setMode(uint8_t mode) { call(mode); }
    // The colour stays selected afterwards, so a test must call setColor again before it draws in
    // another colour.
    void fill(int colour, int x1, int y1, int x2, int y2) {
        bios.setColor(colour);
        bios.rectangle(VideoBios::GRAPH_FILL, x1, y1, x2, y2);
    }
    // Both corners are included, and x1 and y1 must be the smaller ones; a reversed range counts
    // 0.
    int count(int x1, int y1, int x2, int y2, int colour) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (vga.pixel(x, y) == colour) ++n;
        return n;
    }
    bool filled(int x1, int y1, int x2, int y2, int colour) const {
        return count(x1, y1, x2, y2, colour) == (x2 - x1 + 1) * (y2 - y1 + 1);
    }
    // The cell (row, column from 0) shows the 8x16 glyph of code, colour 15 on 0.
    bool showsGlyph(int row, int column, uint8_t code) const {
        // A glyph takes 16 bytes, one per pixel line, so 'A' (65) starts at byte 1040 of the font.
        const uint8_t* glyph = pc::romFont(16) + code * 16;
        for (int line = 0; line < 16; ++line)
            for (int k = 0; k < 8; ++k) {
                // The top bit is the leftmost pixel. Clear bits must read 0, so a glyph drawn
                // without its background fails on a coloured screen.
                const int expected = (glyph[line] & (0x80 >> k)) ? 15 : 0;
                if (vga.pixel(column * 8 + k, row * 16 + line) != expected) return false;
            }
        return true;
    }
    // A cell is two bytes, the character and then its attribute: row 1, column 8 is cell 88, with
    // its character at byte 176 and its attribute at 177.
    char textAt(int row, int column) const { return static_cast<char>(vga.textBuffer()[(row * 80 + column) * 2]); }
    uint8_t attributeAt(int row, int column) const { return vga.textBuffer()[(row * 80 + column) * 2 + 1]; }

    // The order of these members matters: bios comes last because its callbacks write to modes and
    // bells and it draws on vga, so all three must exist before it and outlive it.
    pc::Vga vga;
    std::vector<int> modes;
    int bells = 0;
    VideoBios bios;
};

// ---- interrupt 10h

TEST_F(videoBios, mode_set_reports_the_mode_and_ignores_modes_it_lacks) {
    setMode(0x03);
    setMode(0x13);
    setMode(0x12);
    // The first 0x12 comes from the constructor; the request for 0x13 leaves no entry between 0x03
    // and the last 0x12.
    EXPECT_EQ(modes, (std::vector<int>{0x12, 0x03, 0x12}));
    EXPECT_EQ(vga.mode(), 0x12);
}

TEST_F(videoBios, font_information_points_into_the_video_rom) {
    struct Case {
        uint8_t selector;
        uint16_t offset, height;
    } cases[] = {{0x06, 0x1000, 16}, {0x02, 0x2000, 14}, {0x03, 0x2E10, 8}};
    for (const Case& c : cases) {
        // The selector travels in BH, so 0x06 is passed as BX 0600h.
        const pc::Registers r = call(0x1130, static_cast<uint16_t>(c.selector << 8));
        EXPECT_EQ(r.es, 0xC000) << int(c.selector);
        EXPECT_EQ(r.bp, c.offset) << int(c.selector);
        EXPECT_EQ(r.cx, c.height) << int(c.selector);
        // The row count follows the screen and not the font asked for: 480 / 16 = 30 rows gives 29
        // even for the fonts of height 14 and 8.
        EXPECT_EQ(r.dl(), 29) << "rows on the screen - 1";
    }
    setMode(0x03);
    EXPECT_EQ(call(0x1130, 0x0600).dl(), 24);
}

TEST_F(videoBios, alternate_select_switches_refresh_and_addressing) {
    struct Case {
        uint16_t ax, bx;
        bool screenOn, addressingOn;
    } cases[] = {
        {0x1201, 0x0036, false, true},
        {0x1200, 0x0036, true, true},
        {0x1201, 0x0032, true, false},
        {0x1200, 0x0032, true, true},
    };
    // The cases run on one Vga and build on each other: each switch is turned off and then on
    // again, so the next pair starts with both on.
    for (const Case& c : cases) {
        const pc::Registers r = call(c.ax, c.bx);
        EXPECT_EQ(r.al(), 0x12) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(vga.screenEnabled(), c.screenOn) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(vga.addressingEnabled(), c.addressingOn) << std::hex << c.ax << " " << c.bx;
    }
}

TEST_F(videoBios, display_combination_dac_register_and_unknown_functions) {
    pc::Registers r = call(0x1A00);
    EXPECT_EQ(r.al(), 0x1A);
    // BL and BH return the two values that the fixture put into VideoBiosConfig, 0x08 and 0x02.
    EXPECT_EQ(r.bl(), 0x08);
    EXPECT_EQ(r.bh(), 0x02);

    // DH 3Fh is 63, CH 15h is 21 and CL 20h is 32, the order in which the DAC entry is read back.
    call(0x1010, 0x0005, 0x1520, 0x3F00);  // register 5: red DH, green CH, blue CL
    EXPECT_EQ(vga.dac(5), (std::array<uint8_t, 3>{63, 21, 32}));

    r = call(0x5500, 0x1234, 0x5678, 0x9ABC);
    EXPECT_EQ(r.ax, 0x5500);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.cx, 0x5678);
    EXPECT_EQ(r.dx, 0x9ABC);
}

TEST_F(videoBios, scroll_up_and_down_move_16_pixel_rows_inside_the_window) {
    // Text rows 5..26, columns 3..76 as the file viewer scrolls them; every text row gets
    // its own colour, and one marker pixel sits in the last line of row 6.
    for (int row = 0; row < 30; ++row) fill(row % 15 + 1, 0, row * 16, 639, row * 16 + 15);
    bios.setColor(0);
    bios.setPixel(100, 6 * 16 + 15);

    // CX holds the top left cell and DX the bottom right one, row in the high byte: 0503h is row
    // 5, column 3 and 1A4Ch is row 26, column 76. In pixels the window spans x 24 to 76 * 8 + 7 =
    // 615.
    call(0x0601, 0x0000, 0x0503, 0x1A4C);  // up 1 line, blank colour 0
    // Only 15 of the 16 lines are compared, because the last one holds the marker and is not of
    // one colour.
    EXPECT_TRUE(filled(24, 5 * 16, 615, 5 * 16 + 14, 6 % 15 + 1)) << "row 6 moved into row 5";
    EXPECT_EQ(vga.pixel(100, 5 * 16 + 15), 0) << "the marker moved up 16 rows";
    EXPECT_TRUE(filled(24, 26 * 16, 615, 26 * 16 + 15, 0)) << "the last row blank";
    EXPECT_TRUE(filled(0, 5 * 16, 23, 5 * 16 + 15, 5 % 15 + 1)) << "left of the window unchanged";
    EXPECT_TRUE(filled(616, 5 * 16, 639, 5 * 16 + 15, 5 % 15 + 1)) << "right of the window unchanged";
    EXPECT_TRUE(filled(0, 27 * 16, 639, 27 * 16 + 15, 27 % 15 + 1)) << "below the window unchanged";

    call(0x0701, 0x0900, 0x0503, 0x1A4C);  // down 1 line, blank colour BH & 0Fh = 9
    EXPECT_TRUE(filled(24, 5 * 16, 615, 5 * 16 + 15, 9));
    EXPECT_TRUE(filled(24, 6 * 16, 615, 6 * 16 + 14, 6 % 15 + 1));
    EXPECT_EQ(vga.pixel(100, 6 * 16 + 15), 0) << "the marker back in row 6";
    // The first scroll moved row 26 to row 25, so scrolling down brings its colour, 26 % 15 + 1 =
    // 12, back. Row 5 was pushed out of the window and is lost, hence the blank colour there.
    EXPECT_TRUE(filled(24, 26 * 16, 615, 26 * 16 + 15, 26 % 15 + 1)) << "the last row back in place";

    // Only the low four bits of BH count in graphics mode: 1Ch gives 0Ch, colour 12.
    call(0x0600, 0x1C00, 0x0000, 0x1D4F);  // AL 0: the whole screen cleared to colour 12
    EXPECT_TRUE(filled(0, 0, 639, 479, 12));
}

TEST_F(videoBios, text_mode_scroll_moves_characters_with_their_attributes) {
    setMode(0x03);
    // Position (3, 1) is row 2 counted from 0, so scrolling up by two puts the text in row 0.
    bios.setTextPosition(3, 1);
    bios.consoleWrite("abc");
    call(0x0602, 0x1700, 0x0000, 0x184F);  // up 2, blank attribute 17h
    EXPECT_EQ(textAt(0, 0), 'a');
    EXPECT_EQ(textAt(0, 2), 'c');
    EXPECT_EQ(attributeAt(0, 0), 0x07);
    EXPECT_EQ(textAt(2, 0), ' ');
    // In text mode the whole BH byte becomes the attribute of the rows that come in, not just its
    // low four bits.
    EXPECT_EQ(attributeAt(24, 0), 0x17);
}

// ---- graphics layer

TEST_F(videoBios, rectangles_include_both_corners_in_any_corner_order) {
    struct Case {
        int control, x1, y1, x2, y2;
    } cases[] = {
        {VideoBios::GRAPH_BORDER, 10, 20, 30, 40},
        {VideoBios::GRAPH_BORDER, 30, 40, 10, 20},
        {VideoBios::GRAPH_FILL, 13, 20, 30, 40},
        {VideoBios::GRAPH_FILL, 30, 20, 13, 40},
    };
    // The fills run from x 13 to x 30, so both edges fall inside a group of eight pixels that
    // share a byte, and the partial bytes at each end are tested.
    for (const Case& c : cases) {
        fill(0, 0, 0, 639, 479);
        bios.setColor(4);
        bios.rectangle(c.control, c.x1, c.y1, c.x2, c.y2);
        const int l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2), t = std::min(c.y1, c.y2),
                  b = std::max(c.y1, c.y2);
        EXPECT_TRUE(filled(l, t, r, t, 4) && filled(l, b, r, b, 4) && filled(l, t, l, b, 4) && filled(r, t, r, b, 4))
            << c.x1 << "," << c.y1;
        // The counted area is one pixel larger on each side, so anything drawn outside the box
        // shows up. For 10,20 to 30,40 a border has 2 * 21 + 2 * 19 = 80 pixels; the sides leave
        // out the corners already counted.
        EXPECT_EQ(count(l - 1, t - 1, r + 1, b + 1, 4),
                  c.control == VideoBios::GRAPH_FILL ? (r - l + 1) * (b - t + 1) : 2 * (r - l + 1) + 2 * (b - t - 1))
            << c.x1 << "," << c.y1;
    }
}

TEST_F(videoBios, lines_draw_both_end_points_and_end_at_the_new_position) {
    struct Case {
        int x1, y1, x2, y2, pixels;
    } cases[] = {
        {5, 5, 25, 5, 21},  {5, 5, 5, 30, 26},   {5, 5, 25, 15, 21},
        {25, 15, 5, 5, 21}, {40, 40, 40, 40, 1}, {0, 10, 10, 0, 11},
    };
    // A line has one pixel per step along its longer axis plus the starting one: 5,5 to 25,15
    // gives 20 + 1 = 21. The reversed line must have as many, and a line of no length is one
    // pixel.
    for (const Case& c : cases) {
        fill(0, 0, 0, 639, 479);
        bios.setColor(14);
        bios.moveTo(c.x1, c.y1);
        bios.lineTo(c.x2, c.y2);
        EXPECT_EQ(vga.pixel(c.x1, c.y1), 14);
        EXPECT_EQ(vga.pixel(c.x2, c.y2), 14);
        EXPECT_EQ(count(0, 0, 100, 100, 14), c.pixels) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(bios.currentX(), c.x2);
        EXPECT_EQ(bios.currentY(), c.y2);
    }
}

TEST_F(videoBios, drawing_is_clipped_to_the_screen) {
    fill(0, 0, 0, 639, 479);
    bios.setColor(3);
    bios.rectangle(VideoBios::GRAPH_FILL, 630, 470, 700, 500);
    bios.moveTo(-10, 0);
    bios.lineTo(5, 0);
    EXPECT_TRUE(filled(630, 470, 639, 479, 3));
    EXPECT_TRUE(filled(0, 0, 5, 0, 3));
    // Of the rectangle 10 by 10 pixels remain, and of the line x 0 to 5. The total over the whole
    // screen also catches pixels that wrap round to another row.
    EXPECT_EQ(count(0, 0, 639, 479, 3), 100 + 6);
}

TEST_F(videoBios, ellipses_are_inscribed_in_their_box_and_symmetric) {
    struct Case {
        int control, x1, y1, x2, y2;
    } cases[] = {
        {VideoBios::GRAPH_BORDER, 100, 100, 160, 130}, {VideoBios::GRAPH_FILL, 100, 100, 161, 131},
        {VideoBios::GRAPH_BORDER, 200, 50, 210, 120},  {VideoBios::GRAPH_FILL, 300, 300, 300, 300},
        {VideoBios::GRAPH_BORDER, 300, 300, 340, 300},
    };
    for (const Case& c : cases) {
        fill(0, 0, 0, 639, 479);
        bios.setColor(9);
        // The corners are passed in swapped order, so the ellipse has to sort them itself.
        bios.ellipse(c.control, c.x2, c.y2, c.x1, c.y1);
        // A box of even width has two middle columns, and touching either will do: 100 to 161
        // gives 130 and 131.
        const int midX1 = (c.x1 + c.x2) / 2, midX2 = (c.x1 + c.x2 + 1) / 2;
        const int midY1 = (c.y1 + c.y2) / 2, midY2 = (c.y1 + c.y2 + 1) / 2;
        EXPECT_TRUE(vga.pixel(midX1, c.y1) == 9 || vga.pixel(midX2, c.y1) == 9) << "top";
        EXPECT_TRUE(vga.pixel(midX1, c.y2) == 9 || vga.pixel(midX2, c.y2) == 9) << "bottom";
        EXPECT_TRUE(vga.pixel(c.x1, midY1) == 9 || vga.pixel(c.x1, midY2) == 9) << "left";
        EXPECT_TRUE(vga.pixel(c.x2, midY1) == 9 || vga.pixel(c.x2, midY2) == 9) << "right";
        // The corner is drawn only when the box is a single row or column, where the ellipse
        // shrinks to a line or a point.
        EXPECT_EQ(count(c.x1, c.y1, c.x1, c.y1, 9), c.x1 == c.x2 || c.y1 == c.y2 ? 1 : 0) << "corner";
        const int total = count(0, 0, 639, 479, 9);
        EXPECT_EQ(count(c.x1, c.y1, c.x2, c.y2, 9), total) << "nothing outside the box";
        for (int y = c.y1; y <= c.y2; ++y)
            for (int x = c.x1; x <= c.x2; ++x) {
                const int mx = c.x1 + c.x2 - x, my = c.y1 + c.y2 - y;
                ASSERT_EQ(vga.pixel(x, y), vga.pixel(mx, y)) << x << "," << y;
                ASSERT_EQ(vga.pixel(x, y), vga.pixel(x, my)) << x << "," << y;
            }
        // The flat border from 300,300 to 340,300 has no inside, so it is neither hollow nor a
        // fill and skips the check below.
        const bool hollow = c.control == VideoBios::GRAPH_BORDER && c.x2 - c.x1 > 2 && c.y2 - c.y1 > 2;
        if (hollow || c.control == VideoBios::GRAPH_FILL) {
            EXPECT_EQ(vga.pixel(midX1, midY1), hollow ? 0 : 9) << "a border leaves the inside, a fill covers it";
        }
    }
}

TEST_F(videoBios, ellipse_border_is_closed) {
    // A flood fill from the centre stays inside a closed border.
    fill(0, 0, 0, 639, 479);
    bios.setColor(4);
    bios.ellipse(VideoBios::GRAPH_BORDER, 100, 100, 300, 140);
    bios.setColor(2);
    bios.floodFill(200, 120, 4);
    EXPECT_EQ(vga.pixel(0, 0), 0);
    // The box corner lies outside the curve, so it would turn to colour 2 if the fill leaked
    // through a gap.
    EXPECT_EQ(vga.pixel(100, 100), 0);
    EXPECT_EQ(vga.pixel(200, 120), 2);
}

TEST_F(videoBios, flood_fill_stops_at_the_boundary_colour) {
    struct Case {
        int seedX, seedY, fillColour, boundary, inside;  // inside: colour of the box's inside before
        bool fills;
    } cases[] = {
        {60, 60, 3, 4, 0, true},   // the usual case
        {60, 60, 3, 4, 3, true},   // the inside already has the fill colour
        {60, 60, 4, 4, 0, true},   // fill colour = boundary colour
        {50, 60, 3, 4, 0, false},  // seed on the boundary
    };
    for (const Case& c : cases) {
        fill(1, 0, 0, 639, 479);
        fill(c.inside, 51, 51, 89, 79);
        bios.setColor(4);
        bios.rectangle(VideoBios::GRAPH_BORDER, 50, 50, 90, 80);
        // The seed 60,60 lies in this island, so the fill starts on one colour and must go on into
        // another.
        fill(2, 60, 60, 65, 65);  // an island of another colour inside is filled as well
        bios.setColor(c.fillColour);
        bios.floodFill(c.seedX, c.seedY, c.boundary);
        if (c.fills) {
            EXPECT_TRUE(filled(51, 51, 89, 79, c.fillColour)) << c.fillColour << " inside " << c.inside;
        } else {
            EXPECT_TRUE(filled(60, 60, 65, 65, 2));
            EXPECT_EQ(vga.pixel(70, 70), c.inside);
        }
        EXPECT_TRUE(filled(0, 0, 639, 49, 1) && filled(0, 81, 639, 479, 1) && filled(0, 50, 49, 80, 1) &&
                    filled(91, 50, 639, 80, 1))
            << "outside the boundary untouched";
        // The border has 2 * 41 + 2 * 29 = 140 pixels. When the fill uses the boundary colour, the
        // 39 * 29 = 1131 pixels inside count as 4 too and are taken off first.
        EXPECT_EQ(count(50, 50, 90, 80, 4) - (c.fillColour == 4 ? 39 * 29 : 0), 2 * 41 + 2 * 29);
    }
}

TEST_F(videoBios, flood_fill_through_a_gap_reaches_the_whole_connected_area) {
    fill(0, 0, 0, 639, 479);
    bios.setColor(4);
    bios.rectangle(VideoBios::GRAPH_BORDER, 50, 50, 90, 80);
    fill(0, 90, 60, 90, 60);  // a one-pixel gap in the right side
    bios.setColor(6);
    bios.floodFill(60, 60, 4);
    EXPECT_EQ(vga.pixel(600, 400), 6);
    // Opening the gap leaves 139 border pixels; the rest of the 307200, the gap itself included,
    // must be filled.
    EXPECT_EQ(count(0, 0, 639, 479, 6), 640 * 480 - (2 * 41 + 2 * 29 - 1));
}

TEST_F(videoBios, graphics_layer_leaves_the_programs_registers_alone) {
    auto out = [this](uint16_t port, uint8_t index, uint8_t value) {
        vga.writePort(port, index);
        vga.writePort(static_cast<uint16_t>(port + 1), value);
    };
    // With these settings a plain write to video memory would reach one plane and one pixel in
    // eight, and set/reset would replace its data. Drawing must come out right in spite of them.
    out(0x3C4, 0x02, 0x01);  // map mask: plane 0 only
    out(0x3CE, 0x00, 0x05);  // set/reset
    out(0x3CE, 0x01, 0x0F);  // enable set/reset
    out(0x3CE, 0x08, 0x80);  // bit mask
    // Colour 10 needs planes 1 and 3, which the map mask set above shuts out, and 16 pixels cover
    // two whole bytes.
    fill(10, 0, 0, 15, 0);
    bios.setColor(6);
    bios.moveTo(0, 1);
    bios.lineTo(15, 1);
    bios.setPixel(0, 2);
    bios.ellipse(VideoBios::GRAPH_FILL, 20, 0, 30, 10);
    bios.rectangle(VideoBios::GRAPH_BORDER, 200, 200, 220, 220);
    bios.floodFill(210, 210, 6);
    EXPECT_TRUE(filled(0, 0, 15, 0, 10)) << "all four planes written, every bit";
    EXPECT_TRUE(filled(200, 200, 220, 220, 6));
    EXPECT_TRUE(filled(0, 1, 15, 1, 6));
    // The program's values must read back as they were set, whatever the drawing calls used in
    // between.
    EXPECT_EQ(vga.sequencer(0x02), 0x01);
    EXPECT_EQ(vga.graphicsController(0x00), 0x05);
    EXPECT_EQ(vga.graphicsController(0x01), 0x0F);
    EXPECT_EQ(vga.graphicsController(0x08), 0x80);
}

TEST_F(videoBios, nothing_is_drawn_while_addressing_is_off) {
    call(0x1201, 0x0032);
    bios.setColor(15);
    bios.rectangle(VideoBios::GRAPH_FILL, 0, 0, 639, 479);
    bios.floodFill(5, 5, 4);
    bios.setTextPosition(1, 1);
    bios.consoleWrite("Hello");
    call(0x0600, 0x0F00, 0x0000, 0x1D4F);
    // Addressing is on again before the check, and the screen must still be the 0 that the mode
    // set left.
    call(0x1200, 0x0032);
    EXPECT_TRUE(filled(0, 0, 639, 479, 0));
}

// ---- console output

TEST_F(videoBios, graphics_console_draws_opaque_glyphs_in_the_80_by_30_grid) {
    // The background of 9 makes unpainted glyph backgrounds visible, as showsGlyph expects 0
    // there.
    fill(9, 0, 0, 639, 479);
    bios.setTextPosition(27, 4);
    bios.consoleWrite("Ab");
    EXPECT_TRUE(showsGlyph(26, 3, 'A'));
    EXPECT_TRUE(showsGlyph(26, 4, 'b'));
    EXPECT_TRUE(filled(40, 26 * 16, 47, 26 * 16 + 15, 9)) << "the next cell untouched";
    EXPECT_EQ(bios.textColumn(), 6);

    bios.consoleWrite('\r');
    EXPECT_EQ(bios.textColumn(), 1);
    bios.consoleWrite("xy");
    bios.consoleWrite(8);  // backspace: back one column, nothing erased
    EXPECT_EQ(bios.textColumn(), 2);
    EXPECT_TRUE(showsGlyph(26, 1, 'y'));
    bios.consoleWrite(7);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(bios.textColumn(), 2) << "the bell draws nothing and does not move";
    // A line feed alone also returns to the first column: the position goes from row 27, column 2
    // to row 28, column 1.
    bios.consoleWrite('\n');
    EXPECT_EQ(bios.textRow(), 28);
    EXPECT_EQ(bios.textColumn(), 1);
}

TEST_F(videoBios, graphics_console_scrolls_past_the_last_row) {
    bios.setTextPosition(30, 1);
    bios.consoleWrite('Q');
    bios.consoleWrite('\n');
    EXPECT_EQ(bios.textRow(), 30);
    EXPECT_TRUE(showsGlyph(28, 0, 'Q'));
    EXPECT_TRUE(filled(0, 29 * 16, 639, 479, 0));
    // Writing past column 80 wraps to the next row, which scrolls again.
    bios.setTextPosition(30, 80);
    // R fills the last cell of the bottom row; S no longer fits, so the screen scrolls and S lands
    // in the first cell of the new row. Q moves up once more, from row 28 to row 27.
    bios.consoleWrite("RS");
    EXPECT_TRUE(showsGlyph(28, 79, 'R'));
    EXPECT_TRUE(showsGlyph(29, 0, 'S'));
    EXPECT_TRUE(showsGlyph(27, 0, 'Q'));
}

TEST_F(videoBios, text_console_writes_with_attribute_07h_and_keeps_the_cursor) {
    setMode(0x03);
    bios.setTextPosition(2, 1);
    // The tab moves from column 1 to the next multiple of eight, column 8, and the line feed
    // starts row 2 at column 0.
    bios.consoleWrite("a\tb\nc");
    EXPECT_EQ(textAt(1, 0), 'a');
    EXPECT_EQ(textAt(1, 8), 'b');
    EXPECT_EQ(attributeAt(1, 8), 0x07);
    EXPECT_EQ(textAt(2, 0), 'c');
    EXPECT_EQ(vga.cursorRow, 2);
    EXPECT_EQ(vga.cursorColumn, 1);
    bios.consoleWrite(7);
    EXPECT_EQ(bells, 1);

    const pc::Registers r = call(0x0300);
    EXPECT_EQ(r.dh(), 2);
    EXPECT_EQ(r.dl(), 1);
    // DH 0Ah and DL 05h set row 10 and column 5 directly, counted from 0 like the cursor itself.
    call(0x0200, 0, 0, 0x0A05);
    EXPECT_EQ(vga.cursorRow, 10);
    EXPECT_EQ(vga.cursorColumn, 5);

    bios.setTextPosition(25, 1);
    bios.consoleWrite("last\r\n");
    EXPECT_EQ(textAt(23, 0), 'l') << "the screen moved up one row";
    EXPECT_EQ(textAt(24, 0), ' ');
    EXPECT_EQ(vga.cursorRow, 24);
    EXPECT_EQ(vga.cursorColumn, 0);
}

}  // namespace
