// Where the simulated PC keeps its ROM data and BIOS data bytes.
#pragma once
#include <cstdint>

namespace pc {

// The three ROM fonts live in the video ROM segment C000h. A zero byte stands
// right before the 8x8 table, so the 8-high font's one-byte-early start reads blank for code 0.
constexpr uint16_t FONT_SEGMENT = 0xC000;
constexpr uint16_t FONT16_OFFSET = 0x1000;  // 256 glyphs x 16 bytes
constexpr uint16_t FONT14_OFFSET = 0x2000;  // 256 glyphs x 14 bytes
constexpr uint16_t FONT8_OFFSET = 0x2E10;   // 128 glyphs x 8 bytes

// BIOS data area bytes (linear addresses).
constexpr uint32_t BDA_KEYBOARD_FLAGS = 0x417;  // bit 5 = NumLock
constexpr uint32_t BDA_CRTC_PORT = 0x463;       // word: 3D4h
constexpr uint32_t BDA_DISPLAY_87 = 0x487;
constexpr uint32_t BDA_DISPLAY_89 = 0x489;

}  // namespace pc
