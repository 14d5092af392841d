// The key codes the program's loops answer to, and the mouse report's button bit.
//
// An ordinary key gives its character code; an extended key gives 0 and then its
// scan code (readKeyCode reads past the 0). The scan codes below are what follows
// the 0; most loops do not tell them from a plain character of the same value.
#pragma once
#include <cstdint>

// Character codes.
constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESC = 27;
constexpr uint16_t KEY_SPACE = 32;
// What a Space becomes in the loops that answer to Alt-D, before the 0 test, so that it
// never matches the scan code 32; no loop answers to it.
constexpr uint16_t KEY_SPACE_IGNORED = 300;

// Scan codes of extended keys.
constexpr uint16_t KEY_ALT_A = 0x1E;  // 30
constexpr uint16_t KEY_ALT_S = 0x1F;  // 31
constexpr uint16_t KEY_ALT_D = 0x20;  // 32
constexpr uint16_t KEY_ALT_G = 0x22;  // 34
constexpr uint16_t KEY_ALT_H = 0x23;  // 35
constexpr uint16_t KEY_ALT_C = 0x2E;  // 46
constexpr uint16_t KEY_ALT_V = 0x2F;  // 47
constexpr uint16_t KEY_ALT_M = 0x32;  // 50
constexpr uint16_t KEY_F1 = 59;
constexpr uint16_t KEY_F2 = 60;
constexpr uint16_t KEY_F3 = 61;
constexpr uint16_t KEY_UP = 72;
constexpr uint16_t KEY_LEFT = 75;
constexpr uint16_t KEY_RIGHT = 77;
constexpr uint16_t KEY_DOWN = 80;
constexpr uint16_t KEY_ALT_1 = 0x78;
constexpr uint16_t KEY_ALT_2 = 0x79;
constexpr uint16_t KEY_ALT_3 = 0x7A;
constexpr uint16_t KEY_ALT_5 = 0x7C;
constexpr uint16_t KEY_ALT_8 = 0x7F;

// Bit 0 of the mouse report's button status (and of function 06h's AX): the left button is down now.
constexpr uint16_t MOUSE_LEFT_DOWN = 0x0001;
