// Reading text back from a dump by matching each 8-pixel-wide cell against the ROM
// font, fixture files with CR LF line ends, and the VIEW menu's key sequences. Used by
// the menu engine's, the file viewer's and the driver lists' tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/ui_glyphs.h"

namespace viewer_screen {

// The character whose glyph is drawn in colour at (x, y), 8 wide and height high at
// single scale; ' ' for an empty cell, '?' when no glyph matches. Only the first
// `compared` glyph rows are compared (all when 0), for text whose bottom row lies on a line.
inline char readCell(const testing_support::Dump& dump, int x, int y, int colour, int height, int compared = 0) {
    const int fontHeight = height;
    if (compared > 0) height = std::min(height, compared);
    uint8_t rows[16] = {};
    for (int r = 0; r < height; ++r)
        for (int b = 0; b < 8; ++b)
            if (dump.at(x + b, y + r) == colour) rows[r] |= static_cast<uint8_t>(0x80 >> b);
    auto matches = [&](int code) {
        for (int r = 0; r < height; ++r)
            if (glyphs::glyphRow(static_cast<uint8_t>(code), fontHeight, r, true) != rows[r]) return false;
        return true;
    };
    for (int code = 32; code < 256; ++code)
        if (matches(code)) return static_cast<char>(code);
    for (int code = 1; code < 32; ++code)
        if (matches(code)) return static_cast<char>(code);
    return '?';
}

// count cells of text from (x, y), trailing blanks removed.
inline std::string readText(const testing_support::Dump& dump, int x, int y, int count, int colour, int height = 16,
                            int compared = 0) {
    std::string text;
    for (int n = 0; n < count; ++n) text += readCell(dump, x + 8 * n, y, colour, height, compared);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Console text: white 8x16 glyphs in the 80x30 grid, row and column counted from 1.
inline std::string readConsoleRow(const testing_support::Dump& dump, int row, int column = 4, int count = 74) {
    return readText(dump, 8 * (column - 1), 16 * (row - 1), count, 15, 16);
}

// The 22 rows of the viewer's text window, top to bottom.
inline std::vector<std::string> readWindow(const testing_support::Dump& dump) {
    std::vector<std::string> rows;
    for (int row = 6; row <= 27; ++row) rows.push_back(readConsoleRow(dump, row));
    return rows;
}

// Writes the lines with CR LF ends.
inline void writeLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// "Line 0", "Line 1", ...
inline std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int n = 0; n < count; ++n) lines.push_back("Line " + std::to_string(n));
    return lines;
}

// From the main screen: VIEW > FILE, the name typed and entered.
inline std::string openFileScript(const std::string& name) {
    return "key alt+v\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\ntype " + name + "\nkey enter\n";
}

// From the main screen: VIEW and the item'th entry (counted from 1) chosen with Enter.
inline std::string viewMenuItemScript(int item) {
    std::string script = "key alt+v\n";
    for (int n = 1; n < item; ++n) script += "key down\n";
    return script + "key enter\n";
}

inline testing_support::RunOptions onDisk(const std::filesystem::path& disk) {
    testing_support::RunOptions options;
    options.disk = disk;
    return options;
}

inline int beeps(const testing_support::RunResult& run) {
    int n = 0;
    for (const auto& line : run.trace)
        if (line == "tone 1000") ++n;
    return n;
}

// Every pixel of rows y1..y2 is the same in both dumps.
inline bool sameRows(const testing_support::Dump& a, const testing_support::Dump& b, int y1, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = 0; x < 640; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

}  // namespace viewer_screen
