// The planar VGA and the card's registers, driven through ports and the A000h window
// as a program drives them.
#include <gtest/gtest.h>

#include "support/test_on.h"

#include <cstdint>

#include "platform/pc/vga.h"

namespace {

// Checks an emulated planar VGA by writing index/data register pairs and window bytes, then
// comparing planes, pixels, pointer state and palette through direct accessors. A fresh adapter
// enters mode 12h before each test body, so a test starts from mode-set defaults and cleared
// memory. Window tests depend on call order: registers first, then a read to fill the latches,
// then the write that combines with them. Tests of extended registers must first write the unlock
// value, and some lock again to show what changes. Derived fixtures repeat the same steps with 256
// KB, where a plane is 64 KB instead of 128 KB.
constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5, GC_INDEX = 0x3CE, GC_DATA = 0x3CF;

class VgaFixture : public ::testing::Test {
protected:
    // config is static, so it can be called while the member is still being built. The mode set
    // follows in the body because it needs a complete adapter.
    explicit VgaFixture(int memoryKb = 512) : vga(config(memoryKb)) { vga.setMode(0x12); }
    static pc::VgaConfig config(int memoryKb) {
        pc::VgaConfig c;
        c.videoMemoryKb = memoryKb;
        return c;
    }
    // Two port writes make one register write: the first leaves the index selected, the second
    // goes to that register. The index stays selected afterwards.
    void seq(uint8_t index, uint8_t value) {
        vga.writePort(SEQ_INDEX, index);
        vga.writePort(SEQ_DATA, value);
    }
    // Goes through the port, so the extension lock applies and a hidden register reads FFh,
    // whereas vga.sequencer() returns the stored value. The false argument says no retrace is in
    // progress.
    uint8_t readSeq(uint8_t index) {
        vga.writePort(SEQ_INDEX, index);
        return vga.readPort(SEQ_DATA, false);
    }
    void gc(uint8_t index, uint8_t value) {
        vga.writePort(GC_INDEX, index);
        vga.writePort(GC_DATA, value);
    }
    // A 16-bit output: low byte to the port, high byte to the port + 1.
    void outWord(uint16_t port, uint16_t value) {
        vga.writePort(port, static_cast<uint8_t>(value));
        vga.writePort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
    // Sequencer register 06h is the lock for the extended registers: 12h opens them and 00h closes
    // them again.
    void unlock() { seq(0x06, 0x12); }
    void lock() { seq(0x06, 0x00); }
    // The ROM-font renderer's pixel: set/reset through the bit mask, read to load the latches.
    void plotPixel(int x, int y, uint8_t colour) {
        // Eight pixels share a byte and a row takes 80 bytes. Pixel 333,100 gives 100 * 80 + 41 =
        // 8041 and mask 80h >> 5 = 04h. The last pixel, 639,479, gives 38399, so the offset fits
        // 16 bits.
        const auto offset = static_cast<uint16_t>(y * 80 + x / 8);
        gc(0x00, colour);
        // Enabling set/reset on all four planes makes each plane take its bit of the colour, which
        // is why the 5Ah written below never reaches memory.
        gc(0x01, 0x0F);
        gc(0x08, static_cast<uint8_t>(0x80 >> (x % 8)));
        // The returned byte is dropped; the read matters because it loads the latches, which
        // supply the seven neighbouring pixels that the bit mask excludes. Without it they would
        // take stale latch contents.
        vga.readWindow(offset);
        vga.writeWindow(offset, 0x5A);
        // Set/reset and the bit mask go back to their defaults so that later window writes store
        // plain data. Register 00h keeps the colour, which has no effect while set/reset is
        // disabled.
        gc(0x01, 0x00);
        gc(0x08, 0xFF);
    }

    pc::Vga vga;
};

class vgaWith256Kb : public VgaFixture {
protected:
    vgaWith256Kb() : VgaFixture(256) {}
};

TEST_ON(vga, VgaFixture, plot_pixel_sequence_sets_one_pixel_in_all_planes_and_keeps_its_neighbours) {
    // Each colour is the four-bit complement of its background, such as 6 (0110) and 9 (1001), so
    // the plotted pixel must change in every plane. The positions include two screen corners and
    // both ends of a byte.
    struct Case {
        int x, y;
        uint8_t background, colour;
    } cases[] = {
        {0, 0, 0, 15}, {7, 0, 15, 0}, {333, 100, 6, 9}, {639, 479, 5, 10}, {320, 240, 10, 5},
    };
    for (const Case& c : cases) {
        // Nine pixels to either side reach into the adjoining bytes, so a wrong offset shows up as
        // well as a wrong mask. At the corners this also calls putPixel with coordinates off the
        // screen; the check below skips those.
        for (int y = c.y - 1; y <= c.y + 1; ++y)
            for (int x = c.x - 9; x <= c.x + 9; ++x) vga.putPixel(x, y, c.background);
        plotPixel(c.x, c.y, c.colour);
        EXPECT_EQ(vga.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
        for (int y = c.y - 1; y <= c.y + 1; ++y)
            for (int x = c.x - 9; x <= c.x + 9; ++x)
                if ((x != c.x || y != c.y) && x >= 0 && x < 640 && y >= 0 && y < 480) {
                    EXPECT_EQ(vga.pixel(x, y), c.background) << x << "," << y << " near " << c.x << "," << c.y;
                }
        EXPECT_EQ(vga.graphicsController(0x01), 0x00);
        EXPECT_EQ(vga.graphicsController(0x08), 0xFF);
    }
}

// Read map select chooses only the byte returned to the program. The latches of all four planes
// load anyway, so one read and one write can copy 32 bits.
TEST_ON(vga, VgaFixture, a_read_loads_all_four_latches_which_a_masked_write_puts_back) {
    const uint8_t source[4] = {0x12, 0x34, 0x56, 0x78};
    for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, 100, source[p]);
    gc(0x04, 0x02);  // read map select: plane 2
    EXPECT_EQ(vga.readWindow(100), 0x56);
    gc(0x08, 0x00);  // bit mask: every bit from the latches
    // With a bit mask of 00h no data bit passes, so FFh is ignored and the latched bytes land at
    // 200. The latches survive the write, and the mode 1 copy further down uses them without
    // another read.
    vga.writeWindow(200, 0xFF);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.planeByte(p, 200), source[p]) << p;
    // Write mode 1 copies the latches whatever the bit mask.
    gc(0x08, 0xFF);
    gc(0x05, 0x01);
    vga.writeWindow(300, 0x00);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.planeByte(p, 300), source[p]) << p;
}

// Each byte is p * 16 + a + 1, for example 24h for plane 2, byte 3, so a byte that lands in the
// wrong plane or place cannot match by chance.
TEST_ON(vga, VgaFixture, word_copies_through_read_map_select_and_map_mask_move_one_plane_each) {
    // The off-screen save's inner step: select the plane to read, then the plane to write.
    for (int p = 0; p < 4; ++p)
        for (uint32_t a = 0; a < 4; ++a) vga.setPlaneByte(p, 1000 + a, static_cast<uint8_t>(p * 16 + a + 1));
    for (int p = 0; p < 4; ++p) {
        for (uint16_t a = 0; a < 4; a += 2) {
            gc(0x04, static_cast<uint8_t>(p));
            // Both bytes are read before either is written, as a word move does. The latches then
            // hold the second byte's planes, which is harmless because the default FFh bit mask
            // takes every bit from the data.
            const uint8_t low = vga.readWindow(static_cast<uint16_t>(1000 + a));
            const uint8_t high = vga.readWindow(static_cast<uint16_t>(1001 + a));
            seq(0x02, static_cast<uint8_t>(1 << p));
            // 9600h is 38400, or 480 * 80: the first byte past the visible 640 by 480 picture.
            vga.writeWindow(static_cast<uint16_t>(0x9600 + a), low);
            vga.writeWindow(static_cast<uint16_t>(0x9601 + a), high);
        }
    }
    seq(0x02, 0x0F);
    for (int p = 0; p < 4; ++p)
        for (uint32_t a = 0; a < 4; ++a)
            EXPECT_EQ(vga.planeByte(p, 0x9600 + a), p * 16 + a + 1) << "plane " << p << " byte " << a;
}

// Every case sets all five registers, so none inherits a setting from the one before. For XOR, 3Ch
// against latches F0h, 0Fh, AAh and 00h gives CCh, 33h, 96h and 3Ch. With bit mask 0Fh, plane 0
// keeps the latch's high nibble F and takes the data's low nibble C, giving FCh.
TEST_ON(vga, VgaFixture, write_mode_0_rotates_combines_with_the_latches_and_honours_the_masks) {
    struct Case {
        uint8_t rotate, enableSetReset, setReset, bitMask, mapMask, value;
        uint8_t expected[4];  // planes 0-3 after the write; the latches hold F0h, 0Fh, AAh, 00h
    } cases[] = {
        {0x00, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},  // replace
        {0x01, 0x00, 0x00, 0xFF, 0x0F, 0x03, {0x81, 0x81, 0x81, 0x81}},  // rotate right by 1
        {0x08, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0x30, 0x0C, 0x28, 0x00}},  // AND
        {0x10, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0xFC, 0x3F, 0xBE, 0x3C}},  // OR
        {0x18, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0xCC, 0x33, 0x96, 0x3C}},  // XOR
        {0x00, 0x05, 0x01, 0xFF, 0x0F, 0x3C, {0xFF, 0x3C, 0x00, 0x3C}},  // set/reset on planes 0, 2
        {0x00, 0x00, 0x00, 0x0F, 0x0F, 0x3C, {0xFC, 0x0C, 0xAC, 0x0C}},  // bit mask: low nibble new
        {0x00, 0x00, 0x00, 0xFF, 0x06, 0x3C, {0x11, 0x3C, 0x3C, 0x44}},  // map mask: planes 1, 2 only
    };
    const uint8_t latch[4] = {0xF0, 0x0F, 0xAA, 0x00};
    for (const Case& c : cases) {
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, 50, latch[p]);
        // Planes 0 and 3 start with marker values of their own, so the map mask case can tell a
        // plane left alone (11h, 44h) from one rewritten from the latches.
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, 60, p == 0 ? 0x11 : p == 3 ? 0x44 : 0x00);
        gc(0x03, c.rotate);
        gc(0x01, c.enableSetReset);
        gc(0x00, c.setReset);
        gc(0x08, c.bitMask);
        seq(0x02, c.mapMask);
        // The latches come from offset 50 while the write goes to 60, which shows that the write
        // combines with the latches and not with the bytes already at its destination.
        vga.readWindow(50);
        vga.writeWindow(60, c.value);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(vga.planeByte(p, 60), c.expected[p]) << "plane " << p << " rotate/function " << int(c.rotate);
    }
}

TEST_ON(vga, VgaFixture, writes_are_ignored_while_video_addressing_is_off) {
    vga.setAddressingEnabled(false);
    vga.writeWindow(10, 0xFF);
    vga.putPixel(5, 5, 15);
    // Addressing is switched back on before the checks. The expected zeros are what the mode set
    // left in memory.
    vga.setAddressingEnabled(true);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.planeByte(p, 10), 0);
    EXPECT_EQ(vga.pixel(5, 5), 0);
}

TEST_ON(vga, VgaFixture, extended_registers_answer_only_while_unlocked) {
    EXPECT_FALSE(vga.extensionsUnlocked());
    // While locked, these writes must be dropped and not merely hidden, so the checks use the
    // accessors, which see stored values. The port reads further down cover the other half, an FFh
    // answer.
    seq(0x12, 0x01);
    seq(0x13, 0x05);
    gc(0x09, 0x10);
    EXPECT_EQ(vga.sequencer(0x12), 0x00);
    EXPECT_EQ(vga.sequencer(0x13), 0x00);
    EXPECT_EQ(vga.graphicsController(0x09), 0x00);
    EXPECT_EQ(readSeq(0x0F), 0xFF);
    EXPECT_EQ(readSeq(0x09), 0xFF);

    unlock();
    EXPECT_TRUE(vga.extensionsUnlocked());
    EXPECT_EQ(readSeq(0x06), 0x12);
    EXPECT_EQ(readSeq(0x0F), 0x08);  // 512 KB
    seq(0x12, 0x01);
    gc(0x09, 0x10);
    gc(0x0A, 0x20);
    EXPECT_EQ(readSeq(0x12), 0x01);
    EXPECT_EQ(vga.graphicsController(0x09), 0x10);
    EXPECT_EQ(vga.graphicsController(0x0A), 0x20);

    lock();
    EXPECT_FALSE(vga.extensionsUnlocked());
    EXPECT_EQ(readSeq(0x12), 0xFF);
    EXPECT_EQ(vga.sequencer(0x12), 0x01);  // kept, only hidden
    // Standard registers answer whatever the lock.
    seq(0x02, 0x03);
    EXPECT_EQ(readSeq(0x02), 0x03);
}

// The expected code is register 0Fh shifted right by three: 08h gives 1, 10h gives 2 and FFh gives
// 31. A configured value wins over the memory size, even where the two disagree.
TEST_ON(vga, VgaFixture, memory_configuration_follows_the_memory_fitted_unless_given) {
    struct Case {
        int memoryKb;
        int sr0f;
        uint8_t expected;
    } cases[] = {
        {512, pc::SR0F_FROM_MEMORY_SIZE, 0x08},
        {256, pc::SR0F_FROM_MEMORY_SIZE, 0x00},
        {512, 0x10, 0x10},
        {256, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        pc::VgaConfig config;
        config.videoMemoryKb = c.memoryKb;
        config.sr0f = c.sr0f;
        config.sr09 = 0x5A;
        // A local adapter hides the fixture's, since the configuration is fixed at construction.
        // No mode is set here, so the registers must hold these values from the start.
        pc::Vga vga(config);
        vga.writePort(SEQ_INDEX, 0x06);
        vga.writePort(SEQ_DATA, 0x12);
        vga.writePort(SEQ_INDEX, 0x0F);
        EXPECT_EQ(vga.readPort(SEQ_DATA, false), c.expected) << c.memoryKb;
        EXPECT_EQ(vga.videoMemoryCode(), c.expected >> 3);
        vga.writePort(SEQ_INDEX, 0x09);
        EXPECT_EQ(vga.readPort(SEQ_DATA, false), 0x5A);
    }
}

TEST_ON(vga, VgaFixture, pointer_position_words_carry_the_fine_bits_in_the_index_byte) {
    struct Case {
        int x, y;
        uint8_t xIndex, xData, yIndex, yData;
    } cases[] = {
        {623, 444, 0xF0, 0x4D, 0x91, 0x37},
        {10, 9, 0x50, 0x01, 0x31, 0x01},
        {0, 0, 0x10, 0x00, 0x11, 0x00},
    };
    unlock();
    for (const Case& c : cases) {
        // The shift puts the low three position bits in bits 5-7 of the index byte and the rest in
        // the data byte. For x = 623, 623 * 32 + 10h = 4DF0h: index F0h, data 4Dh, and back again
        // 4Dh * 8 + 7 = 623.
        const auto xWord = static_cast<uint16_t>((c.x << 5) + 0x10), yWord = static_cast<uint16_t>((c.y << 5) + 0x11);
        EXPECT_EQ(xWord & 0xFF, c.xIndex);
        EXPECT_EQ(xWord >> 8, c.xData);
        EXPECT_EQ(yWord & 0xFF, c.yIndex);
        EXPECT_EQ(yWord >> 8, c.yData);
        outWord(SEQ_INDEX, xWord);
        outWord(SEQ_INDEX, yWord);
        EXPECT_EQ(vga.pointer().x, c.x);
        EXPECT_EQ(vga.pointer().y, c.y);
    }
    lock();
    // The last case left the pointer at 0,0, so an x still at 0 proves that this write was
    // ignored. Keep that case last, or change the expected value with it.
    outWord(SEQ_INDEX, (100 << 5) + 0x10);
    EXPECT_EQ(vga.pointer().x, 0) << "position written while locked";
}

class pointerPattern : public VgaFixture {
protected:
    explicit pointerPattern(int memoryKb = 512) : VgaFixture(memoryKb) {}
    // The program's way: the window offset, then one plane at a time at F000h + n. Row 0 of
    // the outline (C0h 00h) and row 3 of the silhouette (F8h 80h) of the arrow.
    void loadPattern(uint8_t offsetRegister) {
        // Unlocking has to come first, because graphics registers 09h and 0Ah ignore writes while
        // locked.
        unlock();
        gc(0x0A, 0x00);
        gc(0x09, offsetRegister);
        const struct {
            uint16_t offset;
            // In each row plane 0 holds columns 0-7 and plane 1 columns 8-15. The silhouette
            // starts 32 bytes after the outline, so its row 3 is at F023h.
            uint8_t plane0, plane1;
        } bytes[] = {{0xF000, 0xC0, 0x00}, {0xF000 + 32 + 3, 0xF8, 0x80}};
        for (const auto& b : bytes) {
            seq(0x02, 0x01);
            vga.writeWindow(b.offset, b.plane0);
            seq(0x02, 0x02);
            vga.writeWindow(b.offset, b.plane1);
        }
        // The offset register must be cleared before lock(), which would otherwise make the write
        // have no effect and leave the window shifted.
        gc(0x09, 0x00);
        seq(0x02, 0x0F);
        lock();
    }
    // C0h sets columns 0 and 1, and F8h sets columns 0-4. The bits expected false in both cases
    // catch a pattern read from the wrong half, row or plane.
    void expectArrowBits(bool present) {
        EXPECT_EQ(vga.pointerBit(0, 0, 0), present);
        EXPECT_EQ(vga.pointerBit(0, 0, 1), present);
        EXPECT_FALSE(vga.pointerBit(0, 0, 2));
        for (int column = 0; column < 5; ++column) EXPECT_EQ(vga.pointerBit(1, 3, column), present) << column;
        EXPECT_FALSE(vga.pointerBit(1, 3, 5));
        EXPECT_EQ(vga.pointerBit(1, 3, 8), present);  // column 8: plane 1's first bit
        EXPECT_FALSE(vga.pointerBit(1, 3, 9));
        EXPECT_FALSE(vga.pointerBit(0, 3, 0));
    }
};

class pointerPatternWith256Kb : public pointerPattern {
protected:
    pointerPatternWith256Kb() : pointerPattern(256) {}
};

TEST_F(pointerPattern, a_512k_card_takes_the_pattern_through_offset_register_10h) {
    // Offset register 10h moves the window up by 64 KB, so F000h reaches 1F000h, 4 KB below the
    // end of a 128 KB plane.
    loadPattern(0x10);
    expectArrowBits(true);
    EXPECT_EQ(vga.planeByte(0, 0x1F000), 0xC0);
    EXPECT_EQ(vga.planeByte(0, 0xF000), 0x00) << "the save area's plane bytes stay untouched";
}

TEST_F(pointerPattern, a_512k_card_does_not_see_a_pattern_written_at_offset_0) {
    // The bytes land at 0F000h, which on this card is not where the pointer looks; it finds the
    // zeros left by the mode set.
    loadPattern(0x00);
    expectArrowBits(false);
}

TEST_F(pointerPatternWith256Kb, a_256k_card_takes_the_pattern_at_f000h_with_offset_register_0) {
    loadPattern(0x00);
    expectArrowBits(true);
    EXPECT_EQ(vga.planeByte(0, 0xF000), 0xC0);
}

TEST_F(vgaWith256Kb, window_offsets_wrap_at_the_plane_size) {
    unlock();
    gc(0x09, 0x10);  // 64 KB up: back at the start of a 64 KB plane
    vga.writeWindow(0x0123, 0x77);
    EXPECT_EQ(vga.planeByte(0, 0x0123), 0x77);
}

// Bit 1 redirects only two indexes: 00h to pointer colour 0 and 3Fh to pointer colour 1. Index 05h
// still reaches the palette. setDac follows the same routing as the ports, as the second half
// shows.
TEST_ON(vga, VgaFixture, dac_writes_reach_the_pointer_colours_while_sequencer_12h_bit_1_is_set) {
    unlock();
    seq(0x12, 0x03);
    const struct { uint8_t index, r, g, b; } writes[] = {{0x00, 1, 2, 3}, {0x3F, 4, 5, 6}, {0x05, 7, 8, 9}};
    for (const auto& w : writes) {
        vga.writePort(0x3C8, w.index);
        vga.writePort(0x3C9, w.r);
        vga.writePort(0x3C9, w.g);
        vga.writePort(0x3C9, w.b);
    }
    EXPECT_EQ(vga.pointer().colour0, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.pointer().colour1, (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(vga.dac(0x00), (std::array<uint8_t, 3>{0, 0, 0})) << "palette 0 untouched";
    EXPECT_EQ(vga.dac(0x05), (std::array<uint8_t, 3>{7, 8, 9}));

    seq(0x12, 0x01);  // the BIOS call's path, bit 1 clear: the palette again
    vga.setDac(0x00, 10, 11, 12);
    EXPECT_EQ(vga.dac(0x00), (std::array<uint8_t, 3>{10, 11, 12}));
    EXPECT_EQ(vga.pointer().colour0, (std::array<uint8_t, 3>{1, 2, 3}));
    seq(0x12, 0x03);
    vga.setDac(0x3F, 63, 0, 0);
    EXPECT_EQ(vga.pointer().colour1, (std::array<uint8_t, 3>{63, 0, 0}));
    EXPECT_TRUE(vga.pointer().shown);
}

TEST_ON(vga, VgaFixture, dac_reads_return_each_register_in_turn) {
    // Port 3C7h selects the first register to read. Three reads return its red, green and blue,
    // and the index then advances by itself, so six reads cover two colours.
    vga.writePort(0x3C7, 0x01);
    const uint8_t expected[] = {0, 0, 42, 0, 42, 0};  // colours 1 and 2 of the standard set
    for (uint8_t e : expected) EXPECT_EQ(vga.readPort(0x3C9, false), e);
}

TEST_ON(vga, VgaFixture, mode_set_restores_defaults_clears_memory_and_hides_the_pointer) {
    // The unlock is needed for the pointer and window offset writes below to take effect; without
    // it their checks after the mode set would pass without testing anything.
    unlock();
    seq(0x12, 0x01);
    seq(0x02, 0x03);
    gc(0x00, 0x0C);
    gc(0x01, 0x0F);
    gc(0x03, 0x18);
    gc(0x04, 0x02);
    gc(0x05, 0x02);
    gc(0x08, 0x3C);
    gc(0x09, 0x10);
    vga.setDac(2, 14, 21, 36);
    // 1FFFFh is the last byte of a 128 KB plane, so clearing only the first 64 KB would be
    // noticed.
    vga.setPlaneByte(3, 0x1FFFF, 0xFF);
    vga.setScreenEnabled(false);
    vga.setAddressingEnabled(false);

    vga.setMode(0x12);
    EXPECT_EQ(vga.sequencer(0x02), 0x0F);
    const uint8_t defaults[][2] = {{0x00, 0x00}, {0x01, 0x00}, {0x03, 0x00}, {0x04, 0x00},
                                   {0x05, 0x00}, {0x08, 0xFF}, {0x09, 0x00}, {0x0A, 0x00}};
    for (const auto& d : defaults) EXPECT_EQ(vga.graphicsController(d[0]), d[1]) << int(d[0]);
    EXPECT_FALSE(vga.pointer().shown);
    EXPECT_EQ(vga.dac(2), (std::array<uint8_t, 3>{0, 42, 0}));
    // Colour 6 is the standard set's exception: its green is 21 rather than 42, which makes it
    // brown instead of dark yellow.
    EXPECT_EQ(vga.dac(6), (std::array<uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(vga.dac(13), (std::array<uint8_t, 3>{63, 21, 63}));
    EXPECT_EQ(vga.planeByte(3, 0x1FFFF), 0x00);
    EXPECT_TRUE(vga.screenEnabled());
    EXPECT_TRUE(vga.addressingEnabled());
}

TEST_ON(vga, VgaFixture, text_mode_set_blanks_the_text_screen_and_homes_the_cursor) {
    // The buffer holds character and attribute pairs. Both bytes of the first cell are changed so
    // the mode set has to rewrite each: a space, then attribute 07h.
    vga.textBuffer()[0] = 'A';
    vga.textBuffer()[1] = 0x1F;
    vga.cursorRow = 5;
    vga.cursorColumn = 7;
    vga.setMode(0x03);
    EXPECT_EQ(vga.mode(), 0x03);
    EXPECT_EQ(vga.textBuffer()[0], ' ');
    EXPECT_EQ(vga.textBuffer()[1], 0x07);
    EXPECT_EQ(vga.cursorRow, 0);
    EXPECT_EQ(vga.cursorColumn, 0);
    EXPECT_FALSE(vga.pointer().shown) << "the pointer shows only in mode 12h";
}

TEST_ON(vga, VgaFixture, input_status_reports_the_retrace_in_bits_3_and_0) {
    // The status register is at 3DAh on colour setups and 3BAh on monochrome ones, and both must
    // answer. The second argument of readPort supplies the retrace state, and mask 09h picks out
    // bits 3 and 0.
    for (uint16_t port : {uint16_t{0x3DA}, uint16_t{0x3BA}}) {
        EXPECT_EQ(vga.readPort(port, true) & 0x09, 0x09);
        EXPECT_EQ(vga.readPort(port, false) & 0x09, 0x00);
    }
}

}  // namespace
