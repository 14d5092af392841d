// What the information screens' tests share: an expected picture of a screen
// region painted from the ROM font tables, a reader for the names a screen shows,
// fixture folders, and the --machine arguments of a run.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/run.h"
#include "support/ui_glyphs.h"

namespace screens_test {

using testing_support::Dump;

constexpr int WORK_GREEN = 2;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// The upper work area that the information pages paint.
constexpr int UPPER_X1 = 16, UPPER_Y1 = 64, UPPER_X2 = 617, UPPER_Y2 = 349;

// A 640x480 picture of palette indices: filled rectangles and text drawn as the
// program's renderer draws it (only the set bits of a glyph).
struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x]; }
    void set(int x, int y, int c) {
        if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT)
            pixels[static_cast<size_t>(y) * SCREEN_WIDTH + x] = static_cast<uint8_t>(c);
    }
    void fill(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, c);
    }
    void text(int y, int x, std::string_view s, int colour, int scale = 1, int height = 14) {
        const int sx = scale > 0 ? scale : 1;
        const int sy = scale > 0 ? scale : 2;
        for (size_t n = 0; n < s.size(); ++n) {
            const int left = x + static_cast<int>(n) * 8 * sx;
            for (int i = 0; i < height; ++i) {
                const uint8_t bits = glyphs::glyphRow(static_cast<uint8_t>(s[n]), height, i, sy == 1);
                for (int rep = 0; rep < sy; ++rep)
                    for (int bit = 0; bit < 8; ++bit)
                        if (bits & (0x80 >> bit))
                            for (int k = 0; k < sx; ++k) set(left + bit * sx + k, y + i * sy + rep, colour);
            }
        }
    }
};

// A canvas holding the upper work area cleared to green.
inline Canvas clearedUpperWorkArea() {
    Canvas c;
    c.fill(UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2, WORK_GREEN);
    return c;
}

// Empty when the dump shows the canvas over the whole inclusive rectangle.
inline std::string differences(const Dump& dump, const Canvas& want, int x1, int y1, int x2, int y2) {
    if (!dump.valid()) return "no mode 12h dump";
    std::ostringstream out;
    int found = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (dump.at(x, y) != want.at(x, y) && found++ < 5)
                out << "(" << x << "," << y << "): " << int(dump.at(x, y)) << " instead of " << int(want.at(x, y))
                    << "; ";
    if (found > 5) out << found << " differences in all";
    return out.str();
}

// Empty when two dumps agree over the rectangle.
inline std::string differences(const Dump& a, const Dump& b, int x1, int y1, int x2, int y2) {
    if (!a.valid() || !b.valid()) return "no mode 12h dump";
    Canvas c;
    c.pixels = b.pixels;
    return differences(a, c, x1, y1, x2, y2);
}

// Every pixel of the inclusive rectangle has colour c (false without a dump).
inline bool filled(const Dump& dump, int x1, int y1, int x2, int y2, int c) {
    return dump.valid() && dump.filled(x1, y1, x2, y2, static_cast<uint8_t>(c));
}

// Empty when the text is drawn at (x, y) in colour over the background, cell by cell.
inline std::string textAt(const Dump& dump, int y, int x, std::string_view text, int colour, int background,
                          int scale = 1, int height = 14) {
    if (!dump.valid()) return "no mode 12h dump";
    return glyphs::compareText([&](int px, int py) { return int(dump.at(px, py)); }, y, x, text, colour, scale, height,
                               background);
}

// Reads up to cells characters of 8x14 text in colour on background from (x, y);
// an unreadable cell gives '?'; trailing blanks are dropped.
inline std::string readText(const Dump& dump, int y, int x, int cells, int colour, int background) {
    std::string s;
    for (int n = 0; n < cells; ++n) {
        char got = '?';
        for (int code = 32; code < 127 && got == '?'; ++code) {
            bool same = true;
            for (int i = 0; i < 14 && same; ++i) {
                const uint8_t bits = glyphs::glyphRow(static_cast<uint8_t>(code), 14, i, true);
                for (int bit = 0; bit < 8 && same; ++bit) {
                    const int want = (bits & (0x80 >> bit)) ? colour : background;
                    same = dump.at(x + 8 * n + bit, y + i) == want;
                }
            }
            if (same) got = static_cast<char>(code);
        }
        s += got;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// {"--machine", a, "--machine", b, ...}
inline std::vector<std::string> machine(const std::vector<std::string>& settings) {
    std::vector<std::string> args;
    for (const auto& s : settings) {
        args.push_back("--machine");
        args.push_back(s);
    }
    return args;
}

// Run options with extra arguments and the sample disk.
inline testing_support::RunOptions withArgs(std::vector<std::string> args) {
    testing_support::RunOptions options;
    options.args = std::move(args);
    return options;
}

// Creates the files (with a little content) and the folders ending in '/' under root.
inline void makeTree(const std::filesystem::path& root, std::initializer_list<std::string> entries) {
    for (const auto& e : entries) {
        if (!e.empty() && e.back() == '/') {
            std::filesystem::create_directories(root / e);
            continue;
        }
        std::filesystem::create_directories((root / e).parent_path());
        std::ofstream(root / e) << "MZ fixture\r\n";
    }
}

}  // namespace screens_test
