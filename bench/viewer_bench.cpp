// The file viewer's speed on the simulated PC: opening a 5000-line, 400 KB README until
// the viewer waits for a key, beside a plain fgets/ftell loop over the same file, and
// one scroll step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/services.h"
#include "platform/system.h"
#include "ui/boxes.h"
#include "ui/save_area.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

constexpr int README_LINES = 5000;
constexpr int LINE_CHARACTERS = 78;  // with CR LF: 80 bytes a line, 400,000 bytes in all

// A driver disk holding only the large README, made once per run.
const fs::path& benchDisk() {
    static const fs::path disk = [] {
        fs::path dir = fs::temp_directory_path() / ("torv2_viewer_bench." + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream out(dir / "README", std::ios::binary);
        for (int n = 0; n < README_LINES; ++n) {
            std::string line = "Line " + std::to_string(n) + " ";
            while (static_cast<int>(line.size()) < LINE_CHARACTERS) line += static_cast<char>('a' + line.size() % 26);
            out << line << "\r\n";
        }
        return dir;
    }();
    return disk;
}

// Calls onIdle at every idle point of the program (the viewer waiting for a key).
class CallbackHost : public pc::Harness {
public:
    std::function<void()> onIdle;
    void idle() override { onIdle(); }
};

// A machine in the graphics mode with the disk as drive A, current for the services.
struct BenchMachine {
    platform::System machine{pc::MachineConfig{}};
    CallbackHost host;
    BenchMachine() {
        pc::setCurrentMachine(&machine);
        machine.dos().mount('A', benchDisk(), true);
        machine.dos().selectDrive(0);
        machine.setHarness(&host);
        setVideoMode(GRAPHICS_MODE);
        loadFontPointers();
    }
    ~BenchMachine() {
        machine.setHarness(nullptr);
        pc::setCurrentMachine(nullptr);
    }
};

constexpr uint8_t ESC = 27;
constexpr uint8_t ESC_SCAN = 1;

void BM_PlainReadLoop(benchmark::State& state) {
    const std::string path = (benchDisk() / "README").string();
    char line[100];
    long positions[README_LINES];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        int n = 0;
        positions[0] = std::ftell(file);
        while (n < README_LINES && std::fgets(line, sizeof line, file)) {
            ++n;
            if (n < README_LINES) positions[n] = std::ftell(file);
        }
        std::fclose(file);
        benchmark::DoNotOptimize(positions);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

// From the call of viewFile until the viewer first waits for a key (Esc then closes it,
// outside the measured time).
void BM_ViewerOpen(benchmark::State& state) {
    BenchMachine bench;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point waiting;
    bool seen = false;
    bench.host.onIdle = [&] {
        if (!seen) {
            waiting = std::chrono::steady_clock::now();
            seen = true;
        }
        if (!bench.machine.keyAvailable()) bench.machine.pushKey(ESC, ESC_SCAN);
    };
    for (auto _ : state) {
        seen = false;
        start = std::chrono::steady_clock::now();
        viewFile("README", "README._");
        state.SetIterationTime(std::chrono::duration<double>(waiting - start).count());
    }
    state.counters["lines"] = LastLineIndex + 1;
}
BENCHMARK(BM_ViewerOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part of the opening that is not reading: saving the work area and clearing it.
void BM_ViewerOpenScreenWork(benchmark::State& state) {
    BenchMachine bench;
    for (auto _ : state) {
        saveWorkArea();
        clearWorkArea(0);
    }
}
BENCHMARK(BM_ViewerOpenScreenWork)->Unit(benchmark::kMillisecond);

// One scroll step (alternately down and up, which keeps the view in the middle of the
// file): the BIOS moves the window, one line is read by its position and written.
void BM_ScrollStep(benchmark::State& state) {
    BenchMachine bench;
    bool measured = false;
    bench.host.onIdle = [&] {
        if (!measured) {
            measured = true;
            for (int n = 0; n < 100; ++n) scrollDown();
            bool down = false;
            for (auto _ : state) {
                if (down)
                    scrollDown();
                else
                    scrollUp();
                down = !down;
            }
        }
        if (!bench.machine.keyAvailable()) bench.machine.pushKey(ESC, ESC_SCAN);
    };
    viewFile("README", "README._");
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

// The scroll step's reference: a memmove of the 104 KB the BIOS moves.
void BM_ScrollMemmove(benchmark::State& state) {
    constexpr size_t MOVED = 104 * 1024;
    std::vector<uint8_t> area(MOVED + 80 * 16 * 4, 1);
    for (auto _ : state) {
        std::memmove(area.data(), area.data() + 80 * 16 * 4, MOVED);
        benchmark::DoNotOptimize(area.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollMemmove)->Unit(benchmark::kMicrosecond);

}  // namespace
