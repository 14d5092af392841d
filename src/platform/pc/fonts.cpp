/*
 * Looks up glyph bitmaps and character codes in included tables, and turns code page 437 text into
 * UTF-8. TerminalText::convert passes each displayed character through cp437ToUnicode and
 * appendUtf8. The column and the carriage-return flag carry over between calls, so text must
 * arrive in output order.
 */
#include "platform/pc/fonts.h"

#include <algorithm>

namespace pc {

namespace {
#include "platform/pc/font_data.inc"
}  // namespace

const uint8_t* romFont(int height) {
    switch (height) {
    case 16: return kFont16;
    case 14: return kFont14;
    case 8: return kFont8;
    default: return nullptr;
    }
}

char32_t cp437ToUnicode(uint8_t code) { return kCp437Unicode[code]; }

void appendUtf8(char32_t u, std::string& out) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

namespace {
// The console's line width and tab stops (every 8 columns, the last one at column 80).
constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_TAB_WIDTH = 8;
}  // namespace

void TerminalText::convert(std::string_view cp437, std::string& utf8) {
    for (char c : cp437) {
        const auto code = static_cast<uint8_t>(c);
        // The flag is read before the next line overwrites it: CR LF yields one newline, while CR
        // CR or LF LF yields two.
        const bool lineFeedOfCrLf = code == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = code == '\r';
        if (code == '\r' || code == '\n') {
            if (!lineFeedOfCrLf) utf8.push_back('\n');
            column_ = 0;
        } else if (code == '\t') {
            // From column 10 the stop is (10 / 8 + 1) * 8 = 16. From column 75 the sum is 80, held
            // to 79, so a TAB does not wrap.
            const int stop = std::min((column_ / CONSOLE_TAB_WIDTH + 1) * CONSOLE_TAB_WIDTH, CONSOLE_COLUMNS - 1);
            for (; column_ < stop; ++column_) utf8.push_back(' ');
        } else {
            appendUtf8(code == 0 ? U' ' : cp437ToUnicode(code), utf8);
            if (++column_ == CONSOLE_COLUMNS) column_ = 0;
        }
    }
}

}  // namespace pc
