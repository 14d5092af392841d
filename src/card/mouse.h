// The mouse driver (interrupt 33h) as the program calls it: one call for every function.
#pragma once
#include <cstdint>

constexpr uint16_t MOUSE_RESET = 0x0000;                // AX non-zero when a mouse is installed
constexpr uint16_t MOUSE_HIDE_CURSOR = 0x0002;          // the driver's own cursor stays hidden
constexpr uint16_t MOUSE_POSITION = 0x0003;             // CX = x, DX = y now
constexpr uint16_t MOUSE_RELEASE_INFORMATION = 0x0006;  // BX = button; AX bit 0 = left button down now
constexpr uint16_t MOUSE_HORIZONTAL_RANGE = 0x0007;     // CX = minimum, DX = maximum
constexpr uint16_t MOUSE_VERTICAL_RANGE = 0x0008;       // likewise
constexpr uint16_t MOUSE_LEFT_BUTTON = 0x0000;          // BX of the press and release reports

// Mouse function `function` with BX, CX and DX as given; returns AX. The driver's answer
// stays in OutRegisters until the next interrupt call (CX and DX of the position, for one).
// The left button's press report has a machine service of its own, readMousePress.
uint16_t mouseCall(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
