// The ROM fonts, frame composition, screenshots and dumps.
#include <gtest/gtest.h>

#include "support/test_on.h"

#include <png.h>

#include <bitset>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/fonts.h"
#include "platform/pc/frame.h"
#include "platform/pc/vga.h"

namespace {

namespace fs = std::filesystem;

// The folder is created here because the tests write straight into it. create_directories accepts
// a folder that already exists, so the two dump tests can share "dump".
fs::path outputDir(const std::string& name) {
    const fs::path dir = fs::path(TORV2_TEST_OUTPUT) / "frame" / name;
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps line ends and byte counts as they are on disk, which the size and text
// comparisons rely on. A file that cannot be opened gives an empty string, so it shows up as a
// failed comparison in the caller.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A glyph takes one byte per row and the glyphs follow one another by code, so code 219 of the
// 16-row font starts at byte 219 * 16 = 3504. The height must be one that has a font: romFont
// returns null for others, such as 10.
const uint8_t* glyph(int height, int code) { return pc::romFont(height) + code * height; }

int setBits(uint8_t b) { return static_cast<int>(std::bitset<8>(b).count()); }

// ---- fonts

TEST(romFont, blanks_and_blocks_have_their_exact_shapes) {
    for (int height : {16, 14, 8}) {
        // ASSERT rather than EXPECT, because glyph would go on to compute addresses from a null
        // font.
        ASSERT_NE(pc::romFont(height), nullptr);
        for (int code : {0, 32})
            for (int row = 0; row < height; ++row) EXPECT_EQ(glyph(height, code)[row], 0) << height << " " << code;
    }
    EXPECT_EQ(pc::romFont(10), nullptr);
    for (int height : {16, 14}) {
        for (int row = 0; row < height; ++row) {
            EXPECT_EQ(glyph(height, 219)[row], 0xFF) << "full block row " << row;
            // The halves meet at height / 2: in the 14-row font rows 0 to 6 belong to the upper
            // block and rows 7 to 13 to the lower, with no row shared or left out.
            EXPECT_EQ(glyph(height, 220)[row], row >= height / 2 ? 0xFF : 0x00) << "lower half row " << row;
            EXPECT_EQ(glyph(height, 223)[row], row < height / 2 ? 0xFF : 0x00) << "upper half row " << row;
            // Bit 7 is the leftmost pixel, so F0h fills columns 0 to 3.
            EXPECT_EQ(glyph(height, 221)[row], 0xF0) << "left half row " << row;
            // Box-drawing verticals join the cells above and below: every row alike.
            EXPECT_EQ(glyph(height, 179)[row], glyph(height, 179)[0]) << "vertical line row " << row;
            EXPECT_NE(glyph(height, 179)[row], 0);
        }
        int fullRows = 0;
        for (int row = 0; row < height; ++row) fullRows += glyph(height, 196)[row] == 0xFF;
        EXPECT_GE(fullRows, 1) << "horizontal line reaches both cell edges";
    }
}

TEST(romFont, arrows_point_their_way_and_the_music_note_is_drawn) {
    // The widest row of an up arrow lies in its upper half, of a down arrow in its lower
    // half; the fullest column of a right arrow lies in its right half, of a left arrow in its left.
    for (int height : {16, 14, 8}) {
        // The strict comparison keeps the topmost of equally wide rows, and a blank glyph gives
        // row 0.
        auto widestRow = [&](int code) {
            int best = 0;
            for (int row = 0; row < height; ++row)
                if (setBits(glyph(height, code)[row]) > setBits(glyph(height, code)[best])) best = row;
            return best;
        };
        // Starting at -1 lets column 0 win even with no bits set; after that only a larger count
        // replaces it, so ties go to the leftmost column.
        auto fullestColumn = [&](int code) {
            int best = 0, bestCount = -1;
            for (int column = 0; column < 8; ++column) {
                int n = 0;
                // Column 0 is bit 7, hence the shift by 7 - column: column 4, the first of the
                // right half, is read with a shift of 3.
                for (int row = 0; row < height; ++row) n += (glyph(height, code)[row] >> (7 - column)) & 1;
                if (n > bestCount) {
                    best = column;
                    bestCount = n;
                }
            }
            return best;
        };
        const int upRow = widestRow(24), downRow = widestRow(25);
        // The two rows are compared with each other, not with the middle of the cell, so the check
        // holds for any font height.
        EXPECT_LT(upRow, downRow) << height;
        EXPECT_GE(fullestColumn(26), 4) << "right arrow, height " << height;
        EXPECT_LE(fullestColumn(27), 3) << "left arrow, height " << height;
        int noteBits = 0, differences = 0;
        for (int row = 0; row < height; ++row) {
            noteBits += setBits(glyph(height, 14)[row]);
            differences += glyph(height, 14)[row] != glyph(height, 13)[row];
        }
        EXPECT_GT(noteBits, 10) << height;
        EXPECT_GT(differences, 0) << "two notes differ from one, height " << height;
    }
}

TEST(cp437ToUnicode, maps_the_symbols_the_letters_and_the_graphics) {
    // Code 0 maps to 0 here and not to a blank; showing NUL as a blank is left to TerminalText,
    // which the next test covers.
    const struct {
        uint8_t code;
        char32_t unicode;
    } cases[] = {{0, 0},        {1, 0x263A}, {14, 0x266B},  {24, 0x2191},  {27, 0x2190},  {65, 'A'},
                 {127, 0x2302}, {130, 0xE9}, {176, 0x2591}, {196, 0x2500}, {219, 0x2588}, {255, 0xA0}};
    for (const auto& c : cases) EXPECT_EQ(pc::cp437ToUnicode(c.code), c.unicode) << int(c.code);
}

TEST(terminalText, shows_control_characters_as_glyphs_and_keeps_only_line_ends) {
    const struct {
        const char* what;
        std::vector<std::string> pieces;  // written one after the other
        std::string utf8;
    } cases[] = {
        {"escape sequence and bell", {"\x1b]0;x\x07\x1b[31m"}, "\u2190]0;x\u2022\u2190[31m"},
        {"umlaut and box drawing", {"\x84\x94\x81 \xc4\xdb"}, "\u00e4\u00f6\u00fc \u2500\u2588"},
        {"smiley, NUL as blank, 7Fh", {std::string("\x01\0\x7f", 3)}, "\u263a \u2302"},
        {"backspace and form feed", {"a\bb\x0c"}, "a\u25d8b\u2640"},
        {"CR LF, LF, lone CR", {"a\r\nb\nc\rd"}, "a\nb\nc\nd"},
        {"CR LF split between writes", {"a\r", "\nb"}, "a\nb"},
        {"CR CR LF: two line ends", {"a\r\r\nb"}, "a\n\nb"},
        {"tab to the next stop of 8", {"ab\tc", "\td"}, "ab      c       d"},
        {"tab stop counts from the line start", {"abcdefgh\tx\n\ty"}, "abcdefgh        x\n        y"},
        {"tab at the last column stays", {std::string(79, 'x') + "\tz"}, std::string(79, 'x') + "z"},
    };
    for (const auto& c : cases) {
        // Each case needs a new converter, because it carries a pending CR and the column from one
        // piece to the next. After "ab\tc" the column is 9, so the tab that opens the second piece
        // adds seven blanks to reach 16.
        pc::TerminalText terminal;
        std::string out;
        // convert appends to out, so the pieces add up to one result.
        for (const auto& piece : c.pieces) terminal.convert(piece, out);
        EXPECT_EQ(out, c.utf8) << c.what;
    }
}

// ---- frames

class FrameTest : public ::testing::Test {
protected:
    FrameTest() : vga(pc::VgaConfig{}) { vga.setMode(0x12); }
    // The index port selects the register that the data port then writes, so the order matters.
    // For the pointer position the index byte carries data too.
    void seq(uint8_t index, uint8_t value) {
        vga.writePort(0x3C4, index);
        vga.writePort(0x3C5, value);
    }
    // Outline row 0 = C0h 00h (columns 0, 1), silhouette row 0 = E0h 00h and row 1 = 80h 01h
    // (columns 0, 1, 2 and 0, 15): the 512 KB card's pattern area at 1F000h.
    void loadPointer(int x, int y) {
        vga.setPlaneByte(0, 0x1F000, 0xC0);
        vga.setPlaneByte(0, 0x1F020, 0xE0);
        vga.setPlaneByte(0, 0x1F021, 0x80);
        vga.setPlaneByte(1, 0x1F021, 0x01);
        // Register 6 gets 12h before the pointer registers are written and 0 afterwards. Code that
        // touches them later, such as the hiding step in the pointer test, has to write 12h again
        // first.
        seq(0x06, 0x12);
        // With 3 in register 12h, DAC entries 00h and 3Fh reach the pointer's own two colours and
        // not the palette. The 1 written below ends that and leaves the pointer shown, so the two
        // setDac calls must stay between these writes.
        seq(0x12, 0x03);
        vga.setDac(0x00, 63, 0, 0);   // colour 0: red
        vga.setDac(0x3F, 0, 63, 21);  // colour 1: green
        // The low three bits of the coordinate travel in bits 5 to 7 of the index and the rest in
        // the data byte. For x = 100 that is index 90h and data 12, since 12 * 8 + 4 = 100; for y
        // = 50 it is index 51h and data 6.
        seq(static_cast<uint8_t>(0x10 | (x & 7) << 5), static_cast<uint8_t>(x >> 3));
        seq(static_cast<uint8_t>(0x11 | (y & 7) << 5), static_cast<uint8_t>(y >> 3));
        seq(0x12, 0x01);
        seq(0x06, 0x00);
    }
    // Reads the last composed frame as 0xRRGGBB, so composeFrame must have run first. The
    // coordinates are not checked against the frame's size.
    uint32_t at(int x, int y) const { return frame.pixels[y * frame.width + x]; }

    pc::Vga vga;
    pc::Frame frame;
};

TEST_ON(frame, FrameTest, graphics_frame_shows_the_planes_through_the_dac) {
    vga.putPixel(0, 0, 1);
    vga.putPixel(639, 479, 6);
    vga.putPixel(320, 200, 15);
    // Three different components, so that swapped colour channels would show.
    vga.setDac(15, 57, 50, 43);
    pc::composeFrame(vga, frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(at(0, 0), 0x0000AAu);      // 42 -> 170
    EXPECT_EQ(at(639, 479), 0xAA5500u);  // 42, 21, 0 -> 170, 85, 0
    EXPECT_EQ(at(320, 200), 0xE6CAAEu);  // 57, 50, 43 -> 230, 202, 174
    EXPECT_EQ(at(1, 0), 0x000000u);
}

// Every pixel of a screen with no two neighbours alike, in sixteen distinct colours, against
// the planes read pixel by pixel: on both the vector and the portable path.
TEST_ON(frame, FrameTest, graphics_frame_matches_every_pixel_on_both_paths) {
    for (uint32_t a = 0; a < 80 * 480; ++a)
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, a, static_cast<uint8_t>(0x55 ^ (a * 37 + p * 11)));
    for (int i = 0; i < 16; ++i)
        vga.setDac(static_cast<uint8_t>(i), static_cast<uint8_t>(4 * i), static_cast<uint8_t>(63 - 4 * i),
                   static_cast<uint8_t>(i & 1 ? 63 : 0));
    // Works out the colour apart from the composer, from the same formulas as the palette above.
    // Colour 5 has the DAC values 20, 43 and 63, which scale with truncation to 80, 174 and 255,
    // giving 50AEFFh.
    auto expected = [](int colour) {
        auto scale = [](int v) { return static_cast<uint32_t>(v * 255 / 63); };
        return scale(4 * colour) << 16 | scale(63 - 4 * colour) << 8 | scale(colour & 1 ? 63 : 0);
    };
    for (bool vector : {true, false}) {
        pc::setVectorComposition(vector);
        // A new frame for each pass, so that pixels left by the vector path cannot make the
        // portable path look right.
        pc::Frame fresh;
        pc::composeFrame(vga, fresh);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh.pixels.data()) % 64, 0u);
        // Mismatches are counted and reported once; a check per pixel could print 307,200
        // failures.
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (fresh.pixels[static_cast<size_t>(y) * 640 + x] != expected(vga.pixel(x, y))) ++wrong;
        EXPECT_EQ(wrong, 0) << (vector ? "vector path" : "portable path");
    }
    // The switch is not part of the fixture, so it is set back for later tests. The checks in the
    // loop are EXPECTs, so a failed one does not skip this line.
    pc::setVectorComposition(true);
}

TEST_ON(frame, FrameTest, pointer_shows_its_two_colours_over_the_picture) {
    for (int y = 0; y < 480; ++y) vga.fillSpan(0, 639, y, 1);
    loadPointer(100, 50);
    pc::composeFrame(vga, frame);
    // The pointer colours are the DAC values from loadPointer scaled to eight bits: 63 becomes FFh
    // and 21 becomes 55h.
    const uint32_t picture = 0x0000AA, colour0 = 0xFF0000, colour1 = 0x00FF55;
    EXPECT_EQ(at(100, 50), colour1) << "outline and silhouette";
    EXPECT_EQ(at(101, 50), colour1);
    EXPECT_EQ(at(102, 50), colour0) << "silhouette only";
    EXPECT_EQ(at(103, 50), picture) << "neither";
    EXPECT_EQ(at(100, 51), colour0);
    // Plane 1 holds the second byte of each pattern row; its bit 0 is column 8 + 7 = 15, which
    // lands at x = 100 + 15.
    EXPECT_EQ(at(115, 51), colour0) << "column 15 from plane 1";
    EXPECT_EQ(at(99, 50), picture);
    EXPECT_EQ(at(100, 49), picture);
    EXPECT_EQ(vga.dac(0), (std::array<uint8_t, 3>{0, 0, 0})) << "the palette kept its colour 0";

    seq(0x06, 0x12);
    seq(0x12, 0x00);
    pc::composeFrame(vga, frame);
    EXPECT_EQ(at(100, 50), picture) << "hidden";
}

TEST_ON(frame, FrameTest, pointer_at_the_screen_edge_is_cut_off) {
    // Only pattern row 0 and its columns 0 and 1 fall on the screen, and both have the outline
    // bit, so both show colour 1.
    loadPointer(638, 479);
    pc::composeFrame(vga, frame);
    EXPECT_EQ(at(638, 479), 0x00FF55u);
    EXPECT_EQ(at(639, 479), 0x00FF55u);
}

TEST_ON(frame, FrameTest, screen_off_is_black) {
    // A bright picture and a pointer are both set up first, so that black proves neither gets
    // through.
    for (int y = 0; y < 480; ++y) vga.fillSpan(0, 639, y, 15);
    loadPointer(10, 10);
    vga.setScreenEnabled(false);
    pc::composeFrame(vga, frame);
    for (uint32_t p : frame.pixels) ASSERT_EQ(p, 0u);
}

TEST_ON(frame, FrameTest, text_frame_uses_the_font_the_attribute_colours_and_the_cursor) {
    vga.setMode(0x03);
    // Each cell is a character byte followed by its attribute, whose high nibble is the
    // background: 1Eh under a blank shows plain blue.
    auto& text = vga.textBuffer();
    text[0] = 219;  // full block, light grey on black
    text[1] = 0x07;
    text[2] = ' ';  // blank, blue background
    text[3] = 0x1E;
    // The last cell covers x 632 to 639 and y 384 to 399. The cursor is therefore looked for at y
    // = 398, row 14 of the cell, while row 0 at y = 384 stays black.
    vga.cursorRow = 24;
    vga.cursorColumn = 79;
    pc::composeFrame(vga, frame, true);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    EXPECT_EQ(at(0, 0), 0xAAAAAAu);
    EXPECT_EQ(at(7, 15), 0xAAAAAAu);
    EXPECT_EQ(at(8, 0), 0x0000AAu);
    EXPECT_EQ(at(639, 399 - 1), 0xAAAAAAu) << "the underline cursor in the last cell";
    EXPECT_EQ(at(639, 384), 0x000000u);
    pc::composeFrame(vga, frame, false);
    EXPECT_EQ(at(639, 398), 0x000000u);
}

// ---- files

TEST_ON(frame, FrameTest, graphics_dump_is_a_pgm_of_palette_indices_without_the_pointer) {
    vga.putPixel(0, 0, 7);
    vga.putPixel(639, 0, 12);
    vga.putPixel(5, 479, 15);
    // The pointer would cover pixels 0 and 1 of the first row; the dump must still hold 7 and 0
    // there.
    loadPointer(0, 0);
    const fs::path file = outputDir("dump") / "screen.pgm";
    ASSERT_EQ(pc::writeDump(file.string(), vga), "");
    const std::string data = readAll(file);
    const std::string header = "P5\n640 480\n15\n";
    // One byte per pixel follows the header. The size has to be asserted before the pixels are
    // indexed below.
    ASSERT_EQ(data.size(), header.size() + 640 * 480);
    EXPECT_EQ(data.substr(0, header.size()), header);
    const char* pixels = data.data() + header.size();
    EXPECT_EQ(pixels[0], 7);
    EXPECT_EQ(pixels[639], 12);
    EXPECT_EQ(pixels[479 * 640 + 5], 15);
    EXPECT_EQ(pixels[1], 0);
}

TEST_ON(frame, FrameTest, text_dump_is_utf8_lines_without_trailing_blanks) {
    vga.setMode(0x03);
    auto& text = vga.textBuffer();
    // The NUL inside the line must come out as a blank, while the two blanks at its end must
    // disappear.
    const uint8_t line0[] = {'C', ':', '\\', '>', ' ', 0, 'x', 196, 14, ' ', ' '};
    for (size_t i = 0; i < sizeof line0; ++i) text[i * 2] = line0[i];
    // The last cell of the screen, at byte 3998. Its row keeps the 79 blanks before the z, since
    // only trailing blanks are dropped.
    text[(24 * 80 + 79) * 2] = 'z';
    const fs::path file = outputDir("dump") / "screen.txt";
    ASSERT_EQ(pc::writeDump(file.string(), vga), "");
    std::string expected = "C:\\>  x\u2500\u266B\n";
    for (int row = 1; row < 24; ++row) expected += "\n";
    expected += std::string(79, ' ') + "z\n";
    EXPECT_EQ(readAll(file), expected);
}

TEST_ON(frame, FrameTest, png_holds_the_frame) {
    vga.putPixel(3, 2, 4);
    loadPointer(600, 400);
    pc::composeFrame(vga, frame);
    const fs::path file = outputDir("png") / "screen.png";
    ASSERT_EQ(pc::writePng(file.string(), frame), "");

    png_image image;
    // libpng's simplified reader wants the structure cleared and its version set before the read
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.string().c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // The format is chosen after the header is read and before PNG_IMAGE_SIZE, which computes the
    // buffer from it: three bytes per pixel, whatever the file stores.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgb[(y * 640 + x) * 3];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_EQ(pixel(3, 2), 0xAA0000u);
    // Unlike the dump, the PNG is made from the composed frame, so it includes the pointer.
    EXPECT_EQ(pixel(600, 400), 0x00FF55u);
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST_ON(frame, FrameTest, unwritable_paths_are_reported) {
    // Only "missing" is created; the folder below it does not exist, so no file can be opened
    // there.
    const std::string path = (outputDir("missing") / "no-such-folder" / "x").string();
    pc::composeFrame(vga, frame);
    EXPECT_NE(pc::writePng(path + ".png", frame), "");
    EXPECT_NE(pc::writeDump(path + ".pgm", vga), "");
    // The text mode takes writeDump down its other branch, which must report the failure as well.
    vga.setMode(0x03);
    EXPECT_NE(pc::writeDump(path + ".txt", vga), "");
}

}  // namespace
