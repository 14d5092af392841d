// The machine services the program calls, on a machine in-process.
#include <gtest/gtest.h>

#include "platform/services.h"
#include "support/machine_fixture.h"
#include "ui/session.h"

// A byte read as signed would turn AAh into -86. The last check reads through another segment:
// 0050:0000 and 0000:0500 are the same address, since 50h * 16 = 500h.
TEST_ON(peekByte, MachineFixture, bytes_above_127_read_as_positive_values) {
    EXPECT_EQ(peekByte(0xC000, 0x0001), 0xAA);  // the video ROM's header
    uint16_t whole = peekByte(0xC000, 0x0001);
    EXPECT_GT(whole, 127);
    pokeByte(0x0050, 0x0000, 0xF0);
    EXPECT_EQ(peekByte(0x0000, 0x0500), 0xF0);
}

// Bit 5 is 20h, so 7Fh becomes 5Fh with the other bits kept, while DFh has it off already and
// stays the same.
TEST_ON(clearNumLock, MachineFixture, clears_only_bit_5_and_writes_nothing_when_off) {
    struct Case {
        uint8_t before, after;
    } cases[] = {{0x20, 0x00}, {0x7F, 0x5F}, {0x00, 0x00}, {0xDF, 0xDF}};
    for (const auto& c : cases) {
        machine().poke(0x417, c.before);
        clearNumLock();
        EXPECT_EQ(machine().peek(0x417), c.after) << int(c.before);
    }
}

TEST_ON(readMousePress, MachineFixture, counts_presses_since_the_previous_report) {
    MousePresent = 1;
    machine().mouse().moveTo(100, 200);
    machine().mouse().press();
    machine().mouse().release();
    MouseState first = readMousePress();
    // Reading the count resets it, so the second report has no presses although nothing happened
    // in between.
    MouseState second = readMousePress();
    EXPECT_EQ(first.presses, 1);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 200);
    EXPECT_EQ(second.presses, 0);
    EXPECT_EQ(second.buttons & 1, 0);
    // Not released this time, so bit 0, the left button, reads as down.
    machine().mouse().press();
    EXPECT_EQ(readMousePress().buttons & 1, 1);
}

TEST_ON(readMousePress, MachineFixture, without_a_mouse_reports_nothing) {
    config.mouse = false;
    // The machine is built from config, so the change has to come first.
    makeMachine();
    InRegisters.x.ax = 0x0000;
    EXPECT_EQ(interruptCall(0x33, &InRegisters, &OutRegisters, &SegmentRecord), 0);
    machine().mouse().press();
    MouseState s = readMousePress();
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.presses, 0);
}

TEST_ON(loadFontPointers, MachineFixture, points_at_the_three_rom_fonts) {
    loadFontPointers();
    EXPECT_EQ(FontSegment, 0xC000);
    // The glyph of 'A' in each table is not blank, and code 0 of the 8-high table is.
    auto rows = [](uint16_t offset, int height, int code) {
        // Counts the glyph's rows that are not blank. Glyphs lie one after another, height bytes
        // each: the 16-high 'A', code 65, starts 65 * 16 = 1040 bytes into its table.
        int set = 0;
        for (int i = 0; i < height; ++i)
            set += peekByte(FontSegment, static_cast<uint16_t>(offset + code * height + i)) != 0;
        return set;
    };
    EXPECT_GT(rows(Font16Offset, 16, 'A'), 6);
    EXPECT_GT(rows(Font14Offset, 14, 'A'), 6);
    EXPECT_GT(rows(Font8Offset, 8, 'A'), 4);
    EXPECT_EQ(peekByte(FontSegment, static_cast<uint16_t>(Font8Offset - 1)), 0);
}

TEST_ON(playTone, MachineFixture, the_speaker_follows_port_61h_and_the_timer) {
    // Selects timer channel 2, which then expects the low byte of the divisor before the high one.
    // The timer runs at about 1193182 Hz, so 1193 gives 1000 Hz.
    outPortByte(0x43, 0xB6);
    outPortByte(0x42, 1193 & 0xFF);
    outPortByte(0x42, 1193 >> 8);
    uint8_t before = inPortByte(0x61);
    // The low two bits connect the timer to the speaker; writing back the old value ends the tone
    // and leaves the port's other bits alone.
    outPortByte(0x61, static_cast<uint8_t>(before | 0x03));
    outPortByte(0x61, before);
    EXPECT_EQ(trace, (std::vector<std::string>{"tone 1000"}));
    EXPECT_EQ(inPortByte(0x61), before);
}

TEST_ON(dosDirectConsoleOutput, MachineFixture, one_bel_sounds_one_tone) {
    struct Case {
        const char* what;
        int16_t mode;
        bool addressing;
        const char* out;
    } cases[] = {
        {"text mode", TEXT_MODE, true, "\a"},
        {"graphics mode", GRAPHICS_MODE, true, "\a"},
        {"graphics mode, addressing off", GRAPHICS_MODE, false, ""},
    };
    for (const auto& c : cases) {
        // A new machine for each case keeps the mode and the addressing switch from carrying over.
        makeMachine();
        setVideoMode(c.mode);
        machine().vga().setAddressingEnabled(c.addressing);
        trace.clear();  // the mode set's own line
        out.clear();
        // DOS function 06h writes the character in DL, here BEL. With addressing off the character
        // is missing from the output, yet the tone still sounds.
        InRegisters.h.ah = 0x06;
        InRegisters.h.dl = 0x07;
        interruptCall(0x21, &InRegisters, &OutRegisters, &SegmentRecord);
        EXPECT_EQ(trace, (std::vector<std::string>{"tone 896"})) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}
