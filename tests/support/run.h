// Runs the program headless from a script in a fresh folder and collects what it left:
// exit status, standard output and error, the trace and the dumps.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> trace;
    std::filesystem::path dir;  // the run's working folder (script, trace, dumps, drive C)
};

struct RunOptions {
    std::vector<std::string> args;  // extra options, e.g. {"--machine", "mouse=no"}
    std::filesystem::path disk;     // empty: the sample driver disk
    bool mountC = true;             // --drive C=<dir>/c (created empty), else --drive C=none,
                                    // unless args mount C themselves
};

// The folder name is derived from the current test's name; the script is written there.
RunResult runProgram(const std::string& script, const RunOptions& options = {});

// A mode 12h dump: 640x480 palette indices.
struct Dump {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool valid() const { return width == 640 && height == 480; }
    // Every pixel of the inclusive rectangle has colour c.
    bool filled(int x1, int y1, int x2, int y2, uint8_t c) const;
    // How many pixels of the inclusive rectangle have colour c.
    int count(int x1, int y1, int x2, int y2, uint8_t c) const;
};
Dump loadDump(const std::filesystem::path& file);
// How many pixels differ between two dumps within the inclusive rectangle.
int pixelDifferences(const Dump& a, const Dump& b, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479);
// The trace's "tone HZ" lines, in order.
std::vector<std::string> toneLines(const RunResult& r);
// A text-mode dump: 25 lines of UTF-8 text.
std::vector<std::string> loadTextDump(const std::filesystem::path& file);

std::string readFile(const std::filesystem::path& file);
std::filesystem::path sampleDisk();
// A fresh empty folder for fixtures, named after the current test plus suffix.
std::filesystem::path freshDir(const std::string& suffix);

}  // namespace testing_support
