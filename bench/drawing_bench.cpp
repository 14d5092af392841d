// The drawing routines against their floors, measured in the same run: the save and restore
// of the work area beside a memcpy of its bytes (BM_SaveRestoreMemcpy, ui_bench.cpp) and beside
// a lean model of the card, and a line of text and a fill of the upper work area beside the
// same lean model. The lean model keeps the semantics the program relies on (the same port
// writes for every word and pixel, the latch load of every read, set/reset, the bit mask, the
// map mask, the dirty marks) in one flat global state with the dispatch written inline: what
// the work costs without a machine around it. The program's side is in ui_bench.cpp
// (BM_SaveRestoreWorkArea, BM_DrawTextLine, BM_FillUpperWorkArea); bench/drawing_ratios.sh
// prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/pc/fonts.h"

namespace {

// ---- the lean model

struct LeanCard {
    std::vector<uint32_t> planes = std::vector<uint32_t>(0x20000, 0);
    std::vector<uint16_t> dirty = std::vector<uint16_t>(0x20000 >> 6, 0);
    uint32_t latches = 0;
    uint32_t planeSelect = 0xFFFFFFFF, setReset = 0, enableSetReset = 0, bitMask = 0xFFFFFFFF, readShift = 0;
    uint16_t seqIndex = 0, gcIndex = 0;
};
LeanCard Lean;

constexpr uint32_t planeBytes(unsigned bits) { return ((bits & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu; }

inline void leanOut(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C4: Lean.seqIndex = value; break;
    case 0x3CE: Lean.gcIndex = value; break;
    case 0x3C5:
        if ((Lean.seqIndex & 0x1F) == 0x02) Lean.planeSelect = planeBytes(value);
        break;
    case 0x3CF:
        switch (Lean.gcIndex) {
        case 0x00: Lean.setReset = planeBytes(value); break;
        case 0x01: Lean.enableSetReset = planeBytes(value); break;
        case 0x04: Lean.readShift = 8u * (value & 3); break;
        case 0x08: Lean.bitMask = value * 0x01010101u; break;
        default: break;
        }
        break;
    default: break;
    }
}

inline uint8_t leanRead(uint16_t offset) {
    Lean.latches = Lean.planes[offset];
    return static_cast<uint8_t>(Lean.latches >> Lean.readShift);
}

inline void leanWrite(uint16_t offset, uint8_t value) {
    Lean.dirty[offset >> 6] = 1;
    uint32_t data = (value * 0x01010101u & ~Lean.enableSetReset) | (Lean.setReset & Lean.enableSetReset);
    data = (data & Lean.bitMask) | (Lean.latches & ~Lean.bitMask);
    uint32_t& cell = Lean.planes[offset];
    cell = (cell & ~Lean.planeSelect) | (data & Lean.planeSelect);
}

// copyAreaPlane's rows and words, each word with its four port writes, for all four planes.
void leanCopyArea(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t offset, bool toSave) {
    const uint16_t s = static_cast<uint16_t>(y * 80 + x / 8);
    const uint16_t n = static_cast<uint16_t>(((width / 8 + 1) / 2) + 1);
    for (uint8_t p = 0; p < 4; ++p) {
        for (uint16_t k = 0; k < static_cast<uint16_t>(height); ++k) {
            uint16_t from = static_cast<uint16_t>((toSave ? s : offset) + 80 * k);
            uint16_t to = static_cast<uint16_t>((toSave ? offset : s) + 80 * k);
            for (uint16_t w = 0; w < n;
                 ++w, from = static_cast<uint16_t>(from + 2), to = static_cast<uint16_t>(to + 2)) {
                leanOut(0x3CE, 0x04);
                leanOut(0x3CF, p);
                const uint8_t low = leanRead(from);
                const uint8_t high = leanRead(static_cast<uint16_t>(from + 1));
                leanOut(0x3C4, 0x02);
                leanOut(0x3C5, static_cast<uint8_t>(1 << p));
                leanWrite(to, low);
                leanWrite(static_cast<uint16_t>(to + 1), high);
            }
        }
    }
    leanOut(0x3C4, 0x02);
    leanOut(0x3C5, 0x0F);
}

// plotPixel's ten port writes and its read and write.
inline void leanPlotPixel(int16_t x, int16_t y, uint8_t colour) {
    if (x < 0 || x >= 640 || y < 0 || y >= 480) return;
    const uint16_t address = static_cast<uint16_t>(y * 80 + x / 8);
    leanOut(0x3CE, 0x00);
    leanOut(0x3CF, colour);
    leanOut(0x3CE, 0x01);
    leanOut(0x3CF, 0x0F);
    leanOut(0x3CE, 0x08);
    leanOut(0x3CF, static_cast<uint8_t>(0x80 >> (x % 8)));
    leanWrite(address, leanRead(address));
    leanOut(0x3CE, 0x01);
    leanOut(0x3CF, 0x00);
    leanOut(0x3CE, 0x08);
    leanOut(0x3CF, 0xFF);
}

// drawText's glyph walk at scale 1: only the set bits, zero rows skipped.
void leanDrawText(int16_t y, int16_t x, const char* text, uint8_t colour, int height) {
    const uint8_t* font = pc::romFont(height);
    for (const char* p = text; *p != '\0'; ++p, x = static_cast<int16_t>(x + 8)) {
        const uint8_t* glyph = font + static_cast<uint8_t>(*p) * height;
        for (int i = 0; i < height; ++i) {
            const uint8_t bits = glyph[i];
            if (bits == 0) continue;
            for (int bit = 7; bit >= 0; --bit)
                if (bits & (1u << bit))
                    leanPlotPixel(static_cast<int16_t>(x + 7 - bit), static_cast<int16_t>(y + i), colour);
        }
    }
}

// A filled rectangle row by row: the partial bytes at the ends masked, the ones between whole.
void leanFill(int x1, int y1, int x2, int y2, uint8_t colour) {
    const uint32_t colourBytes = planeBytes(colour);
    for (int y = y1; y <= y2; ++y) {
        uint32_t* row = &Lean.planes[y * 80];
        const int first = x1 / 8, last = x2 / 8;
        const uint32_t firstMask = (0xFFu >> (x1 & 7)) * 0x01010101u;
        const uint32_t lastMask = (0xFF00u >> ((x2 & 7) + 1) & 0xFFu) * 0x01010101u;
        row[first] = (row[first] & ~firstMask) | (colourBytes & firstMask);
        for (int b = first + 1; b < last; ++b) row[b] = colourBytes;
        row[last] = (row[last] & ~lastMask) | (colourBytes & lastMask);
        for (int block = (y * 80 + first) >> 6; block <= (y * 80 + last) >> 6; ++block) Lean.dirty[block] = 1;
    }
}

constexpr char LINE[] = "The TORV2 drivers for Ventura Publisher 2.0 are in the GEMVP directory; see its";

void BM_LeanSaveRestoreWorkArea(benchmark::State& state) {
    for (auto _ : state) {
        leanCopyArea(15, 64, 601, 276, 0x9600, true);
        leanCopyArea(15, 64, 601, 276, 0x9600, false);
        benchmark::DoNotOptimize(Lean.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LeanSaveRestoreWorkArea)->Unit(benchmark::kMicrosecond);

void BM_LeanDrawTextLine(benchmark::State& state) {
    for (auto _ : state) {
        leanDrawText(100, 0, LINE, 15, 16);
        benchmark::DoNotOptimize(Lean.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LeanDrawTextLine)->Unit(benchmark::kMicrosecond);

void BM_LeanFillUpperWorkArea(benchmark::State& state) {
    for (auto _ : state) {
        leanFill(16, 64, 617, 349, 2);
        benchmark::DoNotOptimize(Lean.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LeanFillUpperWorkArea)->Unit(benchmark::kMicrosecond);

}  // namespace
