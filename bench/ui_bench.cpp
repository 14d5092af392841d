// The screen toolkit's costs on the simulated PC: a line of ROM-font text, the largest
// save and restore, a message box opening and closing, and the whole main screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "platform/pc/machine.h"
#include "platform/services.h"
#include "platform/system.h"
#include "ui/boxes.h"
#include "ui/save_area.h"
#include "ui/text.h"

namespace {

// A machine in the graphics mode with the font pointers loaded, current for the services.
struct GraphicsMachine {
    platform::System machine{pc::MachineConfig{}};
    GraphicsMachine() {
        pc::setCurrentMachine(&machine);
        setVideoMode(GRAPHICS_MODE);
        loadFontPointers();
    }
    ~GraphicsMachine() { pc::setCurrentMachine(nullptr); }
};

// One full line of the file viewer: 80 characters of the 16-high font.
void BM_DrawTextLine(benchmark::State& state) {
    GraphicsMachine m;
    static const char line[] = "The TORV2 drivers for Ventura Publisher 2.0 are in the GEMVP directory; see its";
    for (auto _ : state) drawText(100, 0, line, 15, 1, 16);
    state.SetItemsProcessed(state.iterations() * (sizeof line - 1));
}
BENCHMARK(BM_DrawTextLine);

// The file viewer's save and restore of the work area: 78 bytes x 276 rows x 4 planes each way.
void BM_SaveRestoreWorkArea(benchmark::State& state) {
    GraphicsMachine m;
    for (auto _ : state) {
        saveWorkArea();
        restoreWorkArea();
    }
}
BENCHMARK(BM_SaveRestoreWorkArea)->Unit(benchmark::kMicrosecond);

// The same save and restore's calls of the machine services (four port writes, a word
// read and a word write for each of 39 x 276 x 4 x 2 words) to a port and memory that
// nothing answers but the machine: the cost of the calls themselves, outside the card.
void BM_SaveRestoreCallsOnly(benchmark::State& state) {
    GraphicsMachine m;
    constexpr uint16_t UNUSED_PORT = 0x80, RAM_SEGMENT = 0x5000;
    for (auto _ : state) {
        for (int pass = 0; pass < 2 * 4 * 276; ++pass) {
            for (uint16_t w = 0; w < 39; ++w) {
                outPortByte(UNUSED_PORT, 0x04);
                outPortByte(UNUSED_PORT, 0x01);
                const uint16_t word = peekWord(RAM_SEGMENT, static_cast<uint16_t>(2 * w));
                outPortByte(UNUSED_PORT, 0x02);
                outPortByte(UNUSED_PORT, 0x01);
                pokeWord(RAM_SEGMENT, static_cast<uint16_t>(0x4000 + 2 * w), word);
            }
        }
    }
}
BENCHMARK(BM_SaveRestoreCallsOnly)->Unit(benchmark::kMicrosecond);

// And the bytes themselves: 78 bytes x 276 rows x 4 planes each way, by memcpy.
void BM_SaveRestoreMemcpy(benchmark::State& state) {
    std::vector<uint8_t> screen(80 * 480 * 4, 3), save(80 * 276 * 4);
    for (auto _ : state) {
        for (int row = 0; row < 276; ++row) std::memcpy(&save[row * 80 * 4], &screen[(64 + row) * 80 * 4 + 4], 78 * 4);
        for (int row = 0; row < 276; ++row) std::memcpy(&screen[(64 + row) * 80 * 4 + 4], &save[row * 80 * 4], 78 * 4);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SaveRestoreMemcpy)->Unit(benchmark::kMicrosecond);

// clearUpperWorkArea: (16,64)-(617,349) in one colour.
void BM_FillUpperWorkArea(benchmark::State& state) {
    GraphicsMachine m;
    for (auto _ : state) clearUpperWorkArea(2);
}
BENCHMARK(BM_FillUpperWorkArea)->Unit(benchmark::kMicrosecond);

void BM_OpenCloseMessageBox(benchmark::State& state) {
    GraphicsMachine m;
    for (auto _ : state) {
        openMessageBox();
        drawStopSign();
        closeMessageBox();
    }
}
BENCHMARK(BM_OpenCloseMessageBox);

void BM_DrawMainScreen(benchmark::State& state) {
    GraphicsMachine m;
    for (auto _ : state) drawMainScreen();
}
BENCHMARK(BM_DrawMainScreen);

}  // namespace
