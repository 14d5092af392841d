// The ROM font tables in code page 437 order (a freely licensed VGA-style font).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// height 16 or 14: 256 glyphs of height bytes; height 8: 128 glyphs of 8 bytes.
// Any other height: nullptr.
const uint8_t* romFont(int height);

// The Unicode code point of a code page 437 character (0 -> U+0000; 1-31 and 127 as their symbols).
char32_t cp437ToUnicode(uint8_t code);

// Appends code as UTF-8 (code below 110000h).
void appendUtf8(char32_t code, std::string& out);

// Code page 437 text as a host terminal gets it: UTF-8 showing what the text screen shows, with
// nothing that can act on the terminal. Every control character appears as its glyph (1Bh as
// U+2190, 07h as U+2022), NUL and 7Fh as on the screen (a blank, U+2302); only the line structure
// stays: CR, LF and CR LF each end one line ("\n"), and TAB moves on with blanks to the next of
// the console's tab stops. Text may come in pieces: a CR LF split between two calls ends one line.
class TerminalText {
public:
    void convert(std::string_view cp437, std::string& utf8);
    // A line end was written around convert (the text position moved to another row).
    void lineEnded() {
        column_ = 0;
        afterCarriageReturn_ = false;
    }

    // The terminal stepped back over the last character of the line.
    void stepBack() {
        if (column_ > 0) --column_;
    }

private:
    int column_ = 0;  // 0-79, as the console's column
    bool afterCarriageReturn_ = false;
};

}  // namespace pc
