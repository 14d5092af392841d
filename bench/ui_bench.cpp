// The screen toolkit's costs on the simulated PC: a line of ROM-font text, the largest
// save and restore, a message box opening and closing, and the whole main screen.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "platform/pc/machine.h"
#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/save_area.h"
#include "ui/text.h"

namespace {

// A machine in the graphics mode with the font pointers loaded, current for the services.
struct GraphicsMachine {
    pc::Machine machine{pc::MachineConfig{}};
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
BENCHMARK(BM_SaveRestoreWorkArea);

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
