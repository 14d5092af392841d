// Resident memory of the DOS layer around the DIRECTORY screen's searches of a folder of
// 100,000 entries: counted, found again and listed to the end, then the drive selected again
// as the screen does when it closes. Counters: resident KB before and after, and the difference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/services.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_DirectoryListing100000ResidentMemory(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / ("torv2-large-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    char name[24];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "F%07d.TXT", i);
        ::close(::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    platform::System machine{pc::MachineConfig{}};
    machine.dos().mount('C', folder);
    machine.dos().selectDrive(2);
    long before = 0, after = 0;
    for (auto _ : state) {
        before = residentKb();
        FindRecord record{};
        int count = 0;
        if (machine.dos().findFirst("*.*", 0xFF, &record) == 0) {
            count = 1;
            while (machine.dos().findNext(&record) == 0) ++count;
        }
        machine.dos().findFirst("*.*", 0xFF, &record);
        for (int shown = 1; shown < count; ++shown) machine.dos().findNext(&record);
        machine.dos().selectDrive(2);
        after = residentKb();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rss_before_kb"] = static_cast<double>(before);
    state.counters["rss_after_kb"] = static_cast<double>(after);
    state.counters["rss_growth_kb"] = static_cast<double>(after - before);
    fs::remove_all(folder);
}
BENCHMARK(BM_DirectoryListing100000ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
