// Shared pieces of the installation and menu tests: small driver disks made on the spot,
// a C: drive with target folders made before the run, key sequences that reach each copy
// procedure from the main screen, and checks of the texts drawn on a dump.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/run.h"
#include "support/ui_glyphs.h"

namespace install_fixture {

namespace fs = std::filesystem;
using testing_support::Dump;
using testing_support::RunOptions;
using testing_support::RunResult;

// Contents that a text-mode copy would spoil: a NUL, CR LF and a Ctrl-Z in the middle.
inline std::string driverBytes(const std::string& name) {
    return "driver " + name + std::string("\0\r\n\x1A tail\xFF", 10) + name;
}

// Every driver file the copy procedures name, upper case as on the disk, plus neighbours
// that no procedure may take (another kind in the same folder).
inline const std::vector<std::string>& allDriverFiles() {
    static const std::vector<std::string> files = {
        "WORD50/SCREEN.VID",   "WORD50/OTHER.VID",  "WP/T28X6GR.WPD",      "WP/T2800GR.WPD",    "WP/T21024GR.VRS",
        "WP/T2800GR.VRS",      "WP/WPREAD.ME",      "LOTUS2X/TORVGR.DRV",  "LOTUS2X/TORV2.DLD", "LOTUS30/VGAS31CC.VBD",
        "LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD",  "LOTUS30/NOTES.TXT",   "WORDSTAR/MAKE.BAT", "WORDSTAR/43",
        "WORDSTAR/25",         "WORDSTAR/50",       "UTILITY/SETMODE.EXE", "UTILITY/OTHER.EXE", "GEMVP/SDT1024.VGA",
        "GEMVP/SDT8600.VGA",   "GEMVP/SDT6400.EGA",
    };
    return files;
}

// A driver disk in a fresh folder holding the given files (path with '/', contents).
inline fs::path makeDisk(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& suffix = "disk") {
    const fs::path disk = testing_support::freshDir(suffix);
    for (const auto& [name, contents] : files) {
        const fs::path file = disk / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }
    return disk;
}

// The full driver disk, less the files named in without.
inline fs::path driverDisk(const std::vector<std::string>& without = {}) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : allDriverFiles())
        if (std::find(without.begin(), without.end(), f) == without.end()) files.push_back({f, driverBytes(f)});
    return makeDisk(files);
}

// A C: drive in a fresh folder with the given folders made in it.
struct TargetDrive {
    fs::path root;
    RunOptions options;
};
inline TargetDrive targetDrive(const fs::path& disk, const std::vector<std::string>& folders = {"T"}) {
    TargetDrive t;
    t.root = testing_support::freshDir("c");
    for (const auto& f : folders) fs::create_directories(t.root / f);
    t.options.disk = disk;
    t.options.args = {"--drive", "C=" + t.root.string()};
    return t;
}

// The regular files of a host folder: upper-case name -> contents.
inline std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string name = e.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        files[name] = testing_support::readFile(e.path());
    }
    return files;
}

// What a folder should hold after copying the named disk files into it.
inline std::map<std::string, std::string> copiesOf(const std::vector<std::string>& diskFiles) {
    std::map<std::string, std::string> files;
    for (const auto& f : diskFiles) files[f.substr(f.rfind('/') + 1)] = driverBytes(f);
    return files;
}

inline std::vector<std::string> commandLines(const RunResult& r) {
    std::vector<std::string> lines;
    for (const auto& t : r.trace)
        if (t.rfind("command ", 0) == 0) lines.push_back(t.substr(8));
    return lines;
}

// Warning beeps: each starts with its 1000 Hz tone.
inline int beepCount(const RunResult& r) {
    return static_cast<int>(std::count(r.trace.begin(), r.trace.end(), std::string("tone 1000")));
}

// Empty when text is drawn at (x, y) in colour on background, scale 1.
inline std::string textAt(const Dump& d, int y, int x, const std::string& text, int colour, int height,
                          int background) {
    if (!d.valid()) return "no dump";
    return glyphs::compareText([&d](int px, int py) { return d.at(px, py); }, y, x, text, colour, 1, height,
                               background);
}

// Text drawn over or under another text whose cells overlap it (rows of two lines closer
// than the font height): pixels inked by the other text are taken as this text's own.
inline std::string textAtBeside(const Dump& d, int y, int x, const std::string& text, int colour, int height,
                                int background, int otherY, int otherX, const std::string& other) {
    if (!d.valid()) return "no dump";
    const auto inked = [height](int px, int py, int ty, int tx, const std::string& t) {
        if (py < ty || py >= ty + height || px < tx || px >= tx + 8 * static_cast<int>(t.size())) return false;
        const uint8_t code = static_cast<uint8_t>(t[(px - tx) / 8]);
        return (glyphs::glyphRow(code, height, py - ty, true) & (0x80 >> ((px - tx) % 8))) != 0;
    };
    return glyphs::compareText(
        [&](int px, int py) {
            if (inked(px, py, otherY, otherX, other)) return inked(px, py, y, x, text) ? colour : background;
            return static_cast<int>(d.at(px, py));
        },
        y, x, text, colour, 1, height, background);
}

// "key down" n times.
inline std::string downs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "key down\n";
    return s;
}

// From the main screen to the COPY row of the application list (row counted from 0).
inline std::string copyRow(int row) { return "key alt+c\n" + downs(row) + "key enter\n"; }
// From the main screen to VIEW > README and a row of the application list.
inline std::string viewRow(int row) { return "key alt+v\nkey enter\n" + downs(row) + "key enter\n"; }

// The keys from the main screen to each copy procedure's path prompt.
struct Procedure {
    const char* name;
    std::string keys;
};
inline const Procedure WORD{"copyWordDriver", copyRow(4)};
inline const Procedure WORDPERFECT_50{"copyWordPerfectDrivers(0)", copyRow(5) + "key alt+5\n"};
inline const Procedure WORDPERFECT_51{"copyWordPerfectDrivers(1)", copyRow(5) + "key alt+1\n"};
inline const Procedure LOTUS_2X{"copyLotusDrivers(0)", copyRow(6) + "key alt+2\n"};
inline const Procedure LOTUS_30{"copyLotusDrivers(1)", copyRow(6) + "key alt+3\n"};
inline const Procedure WORDSTAR{"copyWordStarFiles", copyRow(7)};
inline const Procedure GEM_800{"copyGemDriver(0)", copyRow(2) + "key alt+g\nkey alt+8\n"};
inline const Procedure GEM_1024{"copyGemDriver(1)", copyRow(2) + "key alt+g\nkey alt+1\n"};
inline const Procedure VENTURA{"copyVenturaDrivers", copyRow(2) + "key alt+v\n"};

// The main screen's work area colour and the copy texts' colours.
constexpr int WORK = 2;
constexpr int WHITE = 15;
constexpr int YELLOW = 14;
constexpr int BLACK = 0;
constexpr int GREY = 7;

}  // namespace install_fixture
