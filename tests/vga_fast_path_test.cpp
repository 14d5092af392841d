// The card's quick paths against a plain per-access model of the same registers: every
// state of the write and read logic, the BIOS scroll's row moves, the dirty record, and
// the frame composer that follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/firmware/video_bios.h"
#include "platform/pc/frame.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/services.h"
#include "platform/system.h"

namespace {

// Drives the simulated card and an independent reference with the same operations and requires the
// same result from both. The register tests send long random sequences to the card, directly or
// through the machine services, and to ReferenceVga, then compare read results, planes and
// latches. Fills, scrolls and composed frames are held against a pixel-by-pixel, byte-by-byte or
// complete rebuild. The dirty record links the last two groups: drawing marks what changed, taking
// the record empties it, and the composer must follow those changes without missing a row. The
// random generators have fixed seeds, so a failing step comes back on the next run.
constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5, GC_INDEX = 0x3CE, GC_DATA = 0x3CF;

// The planes, latches and registers of the write and read logic, one access at a time,
// straight from the register values: planes kept apart, nothing derived in advance.
struct ReferenceVga {
    std::vector<std::array<uint8_t, 4>> planes;
    // A read loads all four latches and a write leaves them alone, so a write may combine its data
    // with bytes read earlier from a different address.
    std::array<uint8_t, 4> latches{};
    uint8_t seqIndex = 0, gcIndex = 0;
    // These starting values have to agree with the card just after mode 12h is set: the tests
    // write only sequencer register 06h before the random steps begin.
    uint8_t mapMask = 0x0F, setReset = 0, enableSetReset = 0, colourCompare = 0, dataRotate = 0;
    uint8_t readMap = 0, mode = 0, dontCare = 0x0F, bitMask = 0xFF, offset = 0;
    // Writes to graphics register 09h are dropped until sequencer register 06h has received 12h;
    // any other value there locks it again.
    bool unlocked = false;

    explicit ReferenceVga(uint32_t size) : planes(size) {}

    // The offset register moves the window in steps of 4096 bytes, and the sum wraps at the end of
    // the plane. With planes of 65536 bytes, offset 1 and window address FFFFh give 69631, which
    // becomes 4095.
    uint32_t address(uint16_t offset16) const { return (offset16 + 4096u * offset) % planes.size(); }

    void out(uint16_t port, uint8_t v) {
        if (port == SEQ_INDEX) seqIndex = v;
        if (port == GC_INDEX) gcIndex = v;
        if (port == SEQ_DATA) {
            // Only the low five bits select a sequencer register. The upper three can carry data,
            // as the pointer position writes further down do.
            if ((seqIndex & 0x1F) == 0x02) mapMask = v & 0x0F;
            if ((seqIndex & 0x1F) == 0x06) unlocked = v == 0x12;
        }
        if (port != GC_DATA) return;
        // Register 06h has no case of its own: the tests do write random values to it, and these
        // must not alter what a window access does.
        switch (gcIndex) {
        case 0: setReset = v & 0x0F; break;
        case 1: enableSetReset = v & 0x0F; break;
        case 2: colourCompare = v & 0x0F; break;
        case 3: dataRotate = v & 0x1F; break;
        case 4: readMap = v & 0x03; break;
        case 5: mode = v; break;
        case 7: dontCare = v & 0x0F; break;
        case 8: bitMask = v; break;
        case 9:
            if (unlocked) offset = v;
            break;
        default: break;
        }
    }

    // The latches are loaded before the read mode is looked at, so a colour compare read fills
    // them just like a plain one.
    uint8_t read(uint16_t offset16) {
        latches = planes[address(offset16)];
        if (!(mode & 0x08)) return latches[readMap];
        uint8_t result = 0;
        for (int bit = 0; bit < 8; ++bit) {
            bool match = true;
            for (int p = 0; p < 4; ++p) {
                // A plane whose bit is 0 takes no part in the comparison. With dontCare and
                // colourCompare both 1, only plane 0 counts, and a latch of F0h there gives F0h.
                // With dontCare 0 every bit matches and the result is FFh.
                if (!((dontCare >> p) & 1)) continue;
                if (((latches[p] >> bit) & 1) != ((colourCompare >> p) & 1)) match = false;
            }
            if (match) result |= static_cast<uint8_t>(1 << bit);
        }
        return result;
    }

    void write(uint16_t offset16, uint8_t v) {
        auto& cell = planes[address(offset16)];
        const int rotate = dataRotate & 7;
        // Rotates to the right: 81h by 1 becomes C0h, the lowest bit coming back in at the top.
        const uint8_t rotated = static_cast<uint8_t>(rotate ? (v >> rotate) | (v << (8 - rotate)) : v);
        for (int p = 0; p < 4; ++p) {
            if (!((mapMask >> p) & 1)) continue;
            const uint8_t srBits = ((setReset >> p) & 1) ? 0xFF : 0x00;
            uint8_t data = 0, mask = bitMask;
            switch (mode & 3) {
            case 0: data = ((enableSetReset >> p) & 1) ? srBits : rotated; break;
            // Write mode 1 copies the latch as it is. The continue goes on to the next plane, past
            // the logical operation and the bit mask, which have no say in this mode.
            case 1: cell[p] = latches[p]; continue;
            // The low four bits of the written byte are a colour, one bit per plane: 5 gives FFh
            // in planes 0 and 2 and 00h in the other two.
            case 2: data = ((v >> p) & 1) ? 0xFF : 0x00; break;
            case 3:
                data = srBits;
                // In write mode 3 the written byte only narrows the mask, and the colour comes
                // from setReset whatever enableSetReset holds. A bit mask of F0h and a rotated
                // byte of 3Ch leave 30h.
                mask &= rotated;
                break;
            }
            switch ((dataRotate >> 3) & 3) {
            case 1: data &= latches[p]; break;
            case 2: data |= latches[p]; break;
            case 3: data ^= latches[p]; break;
            default: break;
            }
            // Masked-out bits are taken from the latch, not from the cell being written. Data FFh
            // with mask 0Fh over a latch of A0h stores AFh, even if the cell held something else.
            cell[p] = static_cast<uint8_t>((data & mask) | (latches[p] & ~mask));
        }
    }
};

void expectSame(const pc::Vga& vga, const ReferenceVga& ref, int step) {
    for (uint32_t a = 0; a < ref.planes.size(); ++a)
        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(vga.planeByte(p, a), ref.planes[a][p]) << "plane " << p << " at " << a << " after step " << step;
    // The card packs its latches into one value with plane p in bits 8p to 8p + 7. They are
    // compared too because a wrong latch would otherwise show only after a later write.
    for (int p = 0; p < 4; ++p)
        ASSERT_EQ(static_cast<uint8_t>(vga.latches() >> (8 * p)), ref.latches[p]) << "latch " << p << " step " << step;
}

// The same random bytes in the card's planes and the model's.
void fillAlike(pc::Vga& vga, ReferenceVga& ref, std::mt19937& random) {
    for (uint32_t a = 0; a < vga.planeSize(); ++a)
        for (int p = 0; p < 4; ++p) {
            // One draw serves both sides; a separate draw for each would make them differ from the
            // start.
            const auto v = static_cast<uint8_t>(random());
            vga.setPlaneByte(p, a, v);
            ref.planes[a][p] = v;
        }
}

TEST(vgaAccessPaths, every_register_state_gives_what_the_per_access_model_gives) {
    for (int memoryKb : {256, 512}) {
        pc::VgaConfig config;
        config.videoMemoryKb = memoryKb;
        pc::Vga vga(config);
        vga.setMode(0x12);
        ReferenceVga ref(vga.planeSize());
        std::mt19937 random(12345u + memoryKb);
        auto byte = [&] { return static_cast<uint8_t>(random()); };
        fillAlike(vga, ref, random);
        auto out = [&](uint16_t port, uint8_t v) {
            vga.writePort(port, v);
            ref.out(port, v);
        };
        out(SEQ_INDEX, 0x06);
        out(SEQ_DATA, 0x12);  // the offset register 09h answers
        for (int step = 0; step < 200000; ++step) {
            const uint32_t pick = random() % 100;
            // Offsets in a few hundred bytes, so reads meet earlier writes, and past the 64 KB window.
            const auto offset = static_cast<uint16_t>(pick & 1 ? random() % 512 : random());
            if (pick < 30) {
                // The read also loads the latches on both sides, so it prepares the writes that
                // follow as well as checking a value.
                ASSERT_EQ(vga.readWindow(offset), ref.read(offset)) << "read at step " << step;
            } else if (pick < 60) {
                const uint8_t v = byte();
                vga.writeWindow(offset, v);
                ref.write(offset, v);
            } else if (pick < 70) {
                out(SEQ_INDEX, 0x02);
                // Odd picks enable a single plane, a mask of 1, 2, 4 or 8; even picks take any
                // byte, of which the low four bits count.
                out(SEQ_DATA, pick & 1 ? static_cast<uint8_t>(1 << (random() % 4)) : byte());
            } else if (pick < 96) {
                // Mostly the plain state's registers back at their plain values, so that the
                // plain state comes and goes; otherwise any value.
                static constexpr uint8_t PLAIN[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
                const auto index = static_cast<uint8_t>(random() % 9);
                out(GC_INDEX, index);
                out(GC_DATA, random() % 3 == 0 ? PLAIN[index] : byte());
            } else {
                out(GC_INDEX, 0x09);
                // Values up to 39 move the window start as far as 159744, beyond the end of a
                // 65536-byte plane, so the wrap is exercised as well.
                out(GC_DATA, static_cast<uint8_t>(random() % 40));
            }
            // Comparing all planes is costly, so it is done only now and then. The step number in
            // a message therefore tells when a difference was noticed, not when it arose; -1
            // stands for the comparison after the last step.
            if (step % 20000 == 0) expectSame(vga, ref, step);
        }
        expectSame(vga, ref, -1);
    }
}

// The machine services answer the window and the index and data ports inline, from the
// card's access state: the same sequences through them, on the current machine's card,
// give what the per-access model gives. Word accesses (a word at FFFFh among them), the
// word output of the index ports, video addressing switched off and on through the BIOS,
// and a second machine made current between the steps all come by.
TEST(vgaAccessPaths, the_services_inline_paths_give_what_the_per_access_model_gives) {
    for (int memoryKb : {256, 512}) {
        pc::MachineConfig config;
        config.videoMemoryKb = memoryKb;
        platform::System machine(config);
        platform::System other{pc::MachineConfig{}};
        // The services act on the current machine, so it has to be chosen before the mode is set
        // through them.
        pc::setCurrentMachine(&machine);
        setVideoMode(GRAPHICS_MODE);
        pc::Vga& vga = machine.vga();
        ReferenceVga ref(vga.planeSize());
        std::mt19937 random(777u + memoryKb);
        auto byte = [&] { return static_cast<uint8_t>(random()); };
        fillAlike(vga, ref, random);
        // While addressing is off, window writes are dropped and so are kept from the model. Reads
        // and port writes go to the model regardless: both are expected to work as before.
        bool addressing = true;
        auto out = [&](uint16_t port, uint8_t v) {
            outPortByte(port, v);
            ref.out(port, v);
        };
        out(SEQ_INDEX, 0x06);
        out(SEQ_DATA, 0x12);
        for (int step = 0; step < 200000; ++step) {
            const uint32_t pick = random() % 100;
            const auto offset = static_cast<uint16_t>(pick & 1            ? random() % 512
                                                      : random() % 8 == 0 ? 0xFFFF
                                                                          : random());
            if (pick < 15) {
                ASSERT_EQ(peekByte(0xA000, offset), ref.read(offset)) << "byte read at step " << step;
            } else if (pick < 25) {
                // The two bytes are read in separate statements because their order counts: the
                // latches must end up with the bytes of the second address. At offset FFFFh the
                // cast brings that address round to 0.
                const uint8_t low = ref.read(offset);
                const uint8_t high = ref.read(static_cast<uint16_t>(offset + 1));
                ASSERT_EQ(peekWord(0xA000, offset), low | high << 8) << "word read at step " << step;
            } else if (pick < 40) {
                const uint8_t v = byte();
                pokeByte(0xA000, offset, v);
                if (addressing) ref.write(offset, v);
            } else if (pick < 55) {
                const uint16_t v = static_cast<uint16_t>(random());
                pokeWord(0xA000, offset, v);
                if (addressing) {
                    ref.write(offset, static_cast<uint8_t>(v));
                    ref.write(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
                }
            } else if (pick < 63) {
                const uint8_t mask = pick & 1 ? static_cast<uint8_t>(1 << (random() % 4)) : byte();
                if (pick & 2) {
                    // A word sent to an index port carries the index in its low byte and the data
                    // in its high byte: mask 4 goes out as 0402h. The model has no word access and
                    // gets two byte writes.
                    outPortWord(SEQ_INDEX, static_cast<uint16_t>(0x02 | mask << 8));
                    ref.out(SEQ_INDEX, 0x02);
                    ref.out(SEQ_DATA, mask);
                } else {
                    out(SEQ_INDEX, 0x02);
                    out(SEQ_DATA, mask);
                }
            } else if (pick < 90) {
                static constexpr uint8_t PLAIN[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
                const auto index = static_cast<uint8_t>(random() % 9);
                const uint8_t v = random() % 3 == 0 ? PLAIN[index] : byte();
                if (pick & 1) {
                    outPortWord(GC_INDEX, static_cast<uint16_t>(index | v << 8));
                    ref.out(GC_INDEX, index);
                    ref.out(GC_DATA, v);
                } else {
                    out(GC_INDEX, index);
                    out(GC_DATA, v);
                }
            } else if (pick < 94) {
                out(GC_INDEX, 0x09);
                out(GC_DATA, static_cast<uint8_t>(random() % 40));
            } else if (pick < 95) {
                // The ROMs, read inline from the machine's memory (the fonts), and the addresses
                // past 1 MB that wrap to conventional memory, which the machine answers.
                const auto segment = static_cast<uint16_t>(0xC000 + random() % 0x4000);
                // The sum is left unwrapped and can reach 10FFEFh. The pick is 94 here, an even
                // number, so the offset comes from the full 64 KB range rather than the first 512
                // bytes.
                const uint32_t linear = (uint32_t{segment} << 4) + offset;
                ASSERT_EQ(peekByte(segment, offset), machine.memoryMap().raw(linear))
                    << "ROM read at " << segment << ":" << offset << ", step " << step;
            } else if (pick < 97) {
                // Video BIOS 12h, BL = 32h: addressing off (AL = 1) and on again (AL = 0).
                addressing = !addressing;
                videoBiosCall(0x12, addressing ? 0x00 : 0x01, 0, 0x32, 0, 0, 0, 0);
            } else {
                // Another machine's card takes the fast paths for a moment; this one's
                // registers must come back as they were.
                pc::setCurrentMachine(&other);
                // None of this is passed to the model. If the write mode or the byte reached the
                // first machine's card, a later comparison would fail.
                outPortByte(GC_INDEX, 0x05);
                outPortByte(GC_DATA, 0x03);
                pokeByte(0xA000, 10, 0x55);
                pc::setCurrentMachine(&machine);
            }
            if (step % 20000 == 0) expectSame(vga, ref, step);
        }
        expectSame(vga, ref, -1);
        // Both machines are destroyed at the end of this pass, so the current machine is cleared
        // while they still exist.
        pc::setCurrentMachine(nullptr);
    }
}

// ---- the graphics layer's fills

TEST(vgaFillSpan, gives_the_pixels_and_dirty_rows_that_pixel_by_pixel_writes_give) {
    // Spans of every length up to past 16 whole bytes, at every phase within a byte, in both
    // orders, at the screen's edges and off it.
    struct Case {
        int x1, x2, y;
    } cases[] = {
        {0, 639, 0}, {639, 0, 479}, {3, 3, 10}, {3, 4, 11}, {7, 8, 12}, {-20, 700, 13}, {600, 900, 14},
        {-5, -1, 15}, {10, 20, -1}, {10, 20, 480}, {16, 617, 200}, {15, 616, 201},
    };
    std::mt19937 random(4242);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int n = 0; n < 400; ++n)
        all.push_back({static_cast<int>(random() % 200), static_cast<int>(random() % 200), static_cast<int>(random() % 480)});
    pc::Vga spans{pc::VgaConfig{}}, pixels{pc::VgaConfig{}};
    spans.setMode(0x12);
    pixels.setMode(0x12);
    for (const Case& c : all) {
        const auto colour = static_cast<uint8_t>(random());
        // Emptying both records first leaves only this span in them. For a span wholly off the
        // screen, the records must agree that nothing was drawn.
        spans.takeDirty();
        pixels.takeDirty();
        spans.fillSpan(c.x1, c.x2, c.y, colour);
        for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) pixels.putPixel(x, c.y, colour);
        const pc::VgaDirty a = spans.takeDirty(), b = pixels.takeDirty();
        ASSERT_EQ(a.firstRow, b.firstRow) << c.x1 << "-" << c.x2 << " row " << c.y;
        ASSERT_EQ(a.lastRow, b.lastRow) << c.x1 << "-" << c.x2 << " row " << c.y;
        // The cards are not cleared between spans and all of their memory is compared, so a stray
        // write anywhere is caught, not just one in the row drawn.
        ASSERT_TRUE(std::equal(spans.packedPlanes(), spans.packedPlanes() + spans.planeSize(), pixels.packedPlanes()))
            << c.x1 << "-" << c.x2 << " row " << c.y;
    }
}

// ---- the BIOS scroll's row moves

TEST(videoBiosScroll, row_moves_match_a_byte_by_byte_copy_of_every_plane) {
    struct Case {
        int lines, top, left, bottom, right;
    } cases[] = {
        {1, 5, 3, 26, 76},    // the file viewer's window, up
        {-1, 5, 3, 26, 76},   // and down
        {3, 0, 0, 29, 79},    // the whole screen, three rows
        {-7, 2, 10, 12, 10},  // one column
        {0, 4, 4, 8, 8},      // clear
        {40, 0, 0, 29, 79},   // more rows than the window: clear
        {2, 28, 0, 40, 79},   // bottom past the last row
    };
    for (const Case& c : cases) {
        pc::Vga vga{pc::VgaConfig{}};
        pc::VideoBios bios(vga, {}, nullptr, nullptr);
        vga.setMode(0x12);
        std::mt19937 random(99);
        for (uint32_t a = 0; a < 80 * 480; ++a)
            for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, a, static_cast<uint8_t>(random()));
        // Registers far from their plain values: the BIOS writes the planes directly.
        vga.writePort(GC_INDEX, 0x05);
        vga.writePort(GC_DATA, 0x03);
        vga.writePort(SEQ_INDEX, 0x02);
        vga.writePort(SEQ_DATA, 0x05);
        std::vector<uint8_t> expected(80 * 480 * 4);
        for (uint32_t a = 0; a < 80 * 480; ++a)
            for (int p = 0; p < 4; ++p) expected[a * 4 + p] = vga.planeByte(p, a);
        const std::vector<uint8_t> before = expected;
        const uint8_t fill = 0x06;
        // Mode 12h has 480 / 16 = 30 text rows, so the bottom is held to 29. The last case thus
        // has a window of two rows, and scrolling it by two clears it.
        const int bottom = std::min(c.bottom, 29), height = bottom - c.top + 1, count = std::abs(c.lines);
        for (int row = c.top; row <= bottom; ++row) {
            const int from = c.lines == 0 || count >= height ? -1 : row + c.lines;
            const bool keep = from >= c.top && from <= bottom;
            for (int line = 0; line < 16; ++line)
                for (int col = c.left; col <= c.right; ++col)
                    for (int p = 0; p < 4; ++p) {
                        const uint32_t to = ((row * 16 + line) * 80 + col) * 4 + p;
                        // The source is the untouched copy, so overlapping rows cannot read what
                        // this loop has already replaced. A fill of 6 sets planes 1 and 2 to FFh
                        // and the others to 0.
                        expected[to] =
                            keep ? before[((from * 16 + line) * 80 + col) * 4 + p] : (((fill >> p) & 1) ? 0xFF : 0x00);
                    }
        }
        bios.scrollWindow(c.lines, c.top, c.left, c.bottom, c.right, fill);
        int wrong = 0;
        // All visible bytes are checked, so the scroll must also leave everything outside the
        // window as it was.
        for (uint32_t a = 0; a < 80 * 480; ++a)
            for (int p = 0; p < 4; ++p) wrong += vga.planeByte(p, a) != expected[a * 4 + p];
        EXPECT_EQ(wrong, 0) << "lines " << c.lines << " window " << c.top << "," << c.left << "-" << c.bottom << ","
                            << c.right;
    }
}

// ---- the dirty record

class takeDirty : public ::testing::Test {
protected:
    takeDirty() : vga(pc::VgaConfig{}) {
        vga.setMode(0x12);
        // Setting the mode marks everything as changed; this takes that record away so that each
        // test starts with an empty one.
        vga.takeDirty();
    }
    void seq(uint8_t index, uint8_t value) {
        vga.writePort(SEQ_INDEX, index);
        vga.writePort(SEQ_DATA, value);
    }
    pc::Vga vga;
};

TEST_F(takeDirty, a_mode_set_is_everything_and_a_taken_record_starts_empty) {
    vga.setMode(0x12);
    EXPECT_TRUE(vga.takeDirty().mode);
    EXPECT_FALSE(vga.takeDirty().any());
    vga.setScreenEnabled(false);
    EXPECT_TRUE(vga.takeDirty().mode);
    vga.setScreenEnabled(false);
    EXPECT_FALSE(vga.takeDirty().any()) << "the screen was off already";
}

TEST_F(takeDirty, written_rows_are_the_rows_of_the_bytes_written) {
    struct Case {
        const char* how;
        int y;
    } cases[] = {{"window", 0}, {"window", 123}, {"window", 479}, {"plane", 200}, {"pixel", 300}, {"span", 42}};
    for (const Case& c : cases) {
        // Byte 37 of a row holds x 296 to 303, which includes the pixel at x 300 used below.
        const auto offset = static_cast<uint16_t>(c.y * 80 + 37);
        const std::string how = c.how;
        if (how == "window") vga.writeWindow(offset, 0xFF);
        if (how == "plane") vga.setPlaneByte(2, offset, 0xFF);
        if (how == "pixel") vga.putPixel(300, c.y, 9);
        if (how == "span") vga.fillSpan(0, 639, c.y, 9);
        const pc::VgaDirty d = vga.takeDirty();
        EXPECT_LE(d.firstRow, c.y) << how;
        EXPECT_GE(d.lastRow, c.y) << how;
        // The record may be up to two rows wider than the write, but a range covering the whole
        // screen would fail here.
        EXPECT_LE(d.lastRow - d.firstRow, 2) << how << ": a narrow range";
        EXPECT_FALSE(d.palette || d.pointer || d.mode || d.text) << how;
    }
    // The save area below the visible rows is no row of the picture.
    vga.writeWindow(0x9600, 0x12);
    vga.writeWindow(0xEFFF, 0x12);
    EXPECT_FALSE(vga.takeDirty().any());
}

TEST_F(takeDirty, palette_pointer_and_text_changes_are_flagged) {
    vga.setDac(3, 1, 2, 3);
    EXPECT_TRUE(vga.takeDirty().palette);
    vga.setDac(3, 1, 2, 3);
    EXPECT_FALSE(vga.takeDirty().palette) << "the same colour again";
    vga.writePort(0x3C8, 5);
    for (uint8_t v : {10, 20, 30}) vga.writePort(0x3C9, v);
    EXPECT_TRUE(vga.takeDirty().palette);

    seq(0x06, 0x12);
    seq(0x10, 20);
    EXPECT_TRUE(vga.takeDirty().pointer);
    vga.setPlaneByte(1, 0x1F000 + 7, 0xFF);  // pattern 0 of the 512 KB card
    EXPECT_TRUE(vga.takeDirty().pointer);
    vga.setPlaneByte(1, 0x1F000 + 64, 0xFF);  // pattern 1: not shown
    EXPECT_FALSE(vga.takeDirty().pointer);

    vga.setMode(0x03);
    vga.takeDirty();
    // The character and the cursor column are changed by plain assignment, without a port write,
    // and the record must still report them.
    vga.textBuffer()[10] = 'x';
    EXPECT_TRUE(vga.takeDirty().text);
    vga.cursorColumn = 9;
    EXPECT_TRUE(vga.takeDirty().text);
    EXPECT_FALSE(vga.takeDirty().any());
}

// ---- composing from the record

TEST(frameComposer, follows_every_change_as_a_whole_composition_shows_it) {
    pc::Vga vga{pc::VgaConfig{}};
    vga.setMode(0x12);
    pc::FrameComposer composer;
    std::mt19937 random(7);
    auto seq = [&](uint8_t index, uint8_t value) {
        vga.writePort(SEQ_INDEX, index);
        vga.writePort(SEQ_DATA, value);
    };
    // The pattern takes 64 bytes in each plane; the loop fills them in turn from planes 0 and 1.
    for (uint32_t row = 0; row < 64; ++row) vga.setPlaneByte(static_cast<int>(row % 2), 0x1F000 + row, 0xF0);
    seq(0x06, 0x12);
    seq(0x12, 0x01);
    EXPECT_TRUE(composer.update(vga));
    for (int step = 0; step < 300; ++step) {
        switch (random() % 6) {
        case 0:
            vga.fillSpan(static_cast<int>(random() % 640), static_cast<int>(random() % 640),
                         static_cast<int>(random() % 480), static_cast<uint8_t>(random()));
            break;
        case 1: vga.writeWindow(static_cast<uint16_t>(random() % 38400), static_cast<uint8_t>(random())); break;
        case 2: {
            // The ranges, -30 to 669 and -30 to 489, let the pointer hang over every edge of the
            // screen.
            const int x = static_cast<int>(random() % 700) - 30, y = static_cast<int>(random() % 520) - 30;
            // The low three bits of the position travel in the top bits of the index and the rest
            // in the data byte. For x 101 the index is B0h and the data 12, since 12 * 8 + 5 =
            // 101.
            seq(static_cast<uint8_t>(0x10 | (x & 7) << 5), static_cast<uint8_t>(x >> 3));
            seq(static_cast<uint8_t>(0x11 | (y & 7) << 5), static_cast<uint8_t>(y >> 3));
            break;
        }
        case 3:
            vga.setPlaneByte(static_cast<int>(random() % 2), 0x1F000 + random() % 64, static_cast<uint8_t>(random()));
            break;
        case 4: vga.setDac(static_cast<uint8_t>(random() % 16), 63, static_cast<uint8_t>(random() % 64), 0); break;
        default: seq(0x12, random() % 4 ? 0x01 : 0x00); break;
        }
        const std::vector<uint32_t> before(composer.frame().pixels.begin(), composer.frame().pixels.end());
        const bool changed = composer.update(vga);
        pc::Frame whole;
        pc::composeFrame(vga, whole);
        ASSERT_EQ(composer.frame().pixels, whole.pixels) << "step " << step;
        // A front end that takes only the changed rows shows the same picture.
        const int first = changed ? composer.changedFirstRow() : 480, last = changed ? composer.changedLastRow() : -1;
        for (int y = 0; y < 480; ++y) {
            if (y < first || y > last) {
                ASSERT_TRUE(std::equal(before.begin() + y * 640, before.begin() + (y + 1) * 640,
                                       whole.pixels.begin() + y * 640))
                    << "step " << step << ": row " << y << " changed outside rows " << first << "-" << last;
            }
        }
    }
    EXPECT_FALSE(composer.update(vga)) << "nothing changed since";
}

TEST(frameComposer, a_pointer_rewritten_with_what_it_holds_is_no_change) {
    pc::Vga vga{pc::VgaConfig{}};
    vga.setMode(0x12);
    pc::FrameComposer composer;
    auto seq = [&](uint8_t index, uint8_t value) {
        vga.writePort(SEQ_INDEX, index);
        vga.writePort(SEQ_DATA, value);
    };
    auto showAt = [&](int x, int y) {
        seq(0x06, 0x12);
        seq(static_cast<uint8_t>(0x10 | (x & 7) << 5), static_cast<uint8_t>(x >> 3));
        seq(static_cast<uint8_t>(0x11 | (y & 7) << 5), static_cast<uint8_t>(y >> 3));
        seq(0x12, 0x01);
        for (uint32_t row = 0; row < 64; ++row) vga.setPlaneByte(static_cast<int>(row % 2), 0x1F000 + row, 0xF0);
    };
    showAt(100, 200);
    ASSERT_TRUE(composer.update(vga));
    showAt(100, 200);
    EXPECT_FALSE(composer.update(vga)) << "the same pointer at the same place";
    showAt(101, 200);
    ASSERT_TRUE(composer.update(vga));
    // The pointer is 32 rows high and moved only sideways, so its old and new places cover the
    // same rows, 200 to 231.
    EXPECT_EQ(composer.changedFirstRow(), 200);
    EXPECT_EQ(composer.changedLastRow(), 231);
    // Row 5 is odd, so showAt put F0h in plane 1 there; 0Fh is a real change.
    vga.setPlaneByte(1, 0x1F000 + 5, 0x0F);
    EXPECT_TRUE(composer.update(vga)) << "a pattern row changed";
    pc::Frame whole;
    pc::composeFrame(vga, whole);
    EXPECT_EQ(composer.frame().pixels, whole.pixels);
}

TEST(frameComposer, text_screen_cursor_and_mode_changes_recompose) {
    pc::Vga vga{pc::VgaConfig{}};
    vga.setMode(0x03);
    pc::FrameComposer composer;
    EXPECT_TRUE(composer.update(vga, true));
    EXPECT_FALSE(composer.update(vga, true));
    EXPECT_TRUE(composer.update(vga, false)) << "the cursor blinks off";
    vga.textBuffer()[0] = 'Q';
    EXPECT_TRUE(composer.update(vga, false));
    pc::Frame whole;
    pc::composeFrame(vga, whole, false);
    EXPECT_EQ(composer.frame().pixels, whole.pixels);
    vga.setMode(0x12);
    EXPECT_TRUE(composer.update(vga));
    EXPECT_EQ(composer.frame().height, 480);
    vga.setScreenEnabled(false);
    EXPECT_TRUE(composer.update(vga));
    // The pixel is drawn while nothing shows. It must not be forgotten, because the frame composed
    // after switching the screen back on has to contain it.
    vga.putPixel(1, 1, 15);
    EXPECT_FALSE(composer.update(vga)) << "nothing shows while the screen is off";
    vga.setScreenEnabled(true);
    EXPECT_TRUE(composer.update(vga));
    pc::composeFrame(vga, whole);
    EXPECT_EQ(composer.frame().pixels, whole.pixels);
}

}  // namespace
