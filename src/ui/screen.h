// The screen as the program's own pixel and copy routines address it, and the one
// screen region every polling loop tests: the close box.
#pragma once
#include <cstdint>

// Mode 12h: 640 x 480 pixels in four planes at segment A000h, 80 bytes per row per plane.
constexpr int16_t SCREEN_WIDTH = 640;
constexpr int16_t SCREEN_HEIGHT = 480;
constexpr uint16_t VIDEO_SEGMENT = 0xA000;
constexpr uint16_t BYTES_PER_ROW = 80;

// The close box at the top left of the main panel, (15,14)-(35,34) inclusive.
constexpr int16_t CLOSE_BOX_LEFT = 15;
constexpr int16_t CLOSE_BOX_TOP = 14;
constexpr int16_t CLOSE_BOX_RIGHT = 35;
constexpr int16_t CLOSE_BOX_BOTTOM = 34;
// The raised box's width and height: drawBevelBox(15, 14, 20, 20).
constexpr int16_t CLOSE_BOX_SIZE = CLOSE_BOX_RIGHT - CLOSE_BOX_LEFT;

// True when (x, y), a press position, lies in the close box.
constexpr bool inCloseBox(int32_t x, int32_t y) {
    return x >= CLOSE_BOX_LEFT && x <= CLOSE_BOX_RIGHT && y >= CLOSE_BOX_TOP && y <= CLOSE_BOX_BOTTOM;
}
