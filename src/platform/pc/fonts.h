// The ROM font tables in code page 437 order (a freely licensed VGA-style font).
#pragma once
#include <cstdint>

namespace pc {

// height 16 or 14: 256 glyphs of height bytes; height 8: 128 glyphs of 8 bytes.
// Any other height: nullptr.
const uint8_t* romFont(int height);

// The Unicode code point of a code page 437 character (0 -> U+0000; 1-31 and 127 as their symbols).
char32_t cp437ToUnicode(uint8_t code);

}  // namespace pc
