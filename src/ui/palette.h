// The sixteen palette indices the screens are drawn with, named by their use.
// Index i is shown through DAC register i; the main screen sets 2, 5, 6 and 13,
// the others keep the standard VGA colours.
#pragma once
#include <cstdint>

constexpr int16_t COLOUR_BLACK = 0;  // text, frames, lamp off
constexpr int16_t COLOUR_BLUE = 1;
constexpr int16_t COLOUR_PANEL_BLUE = 2;       // the main panel and the upper work area (14, 21, 36)
constexpr int16_t COLOUR_CYAN = 3;             // the panel rims and the lower band
constexpr int16_t COLOUR_RED = 4;              // hot-key letters, tabs, message-box frame, stop sign
constexpr int16_t COLOUR_BACKGROUND_GREY = 5;  // the screen background (28, 28, 28)
constexpr int16_t COLOUR_SHADOW_GREY = 6;      // the main panel's shadow (16, 16, 16)
constexpr int16_t COLOUR_LIGHT_GREY = 7;       // buttons, menu bar, the entry cursor
constexpr int16_t COLOUR_DARK_GREY = 8;        // the lower bevel of buttons
constexpr int16_t COLOUR_LIGHT_BLUE = 9;       // highlight bars, the clock face
constexpr int16_t COLOUR_LIGHT_GREEN = 10;     // the beep lamp on
constexpr int16_t COLOUR_LIGHT_CYAN = 11;      // the help page's headings
constexpr int16_t COLOUR_LIGHT_RED = 12;
constexpr int16_t COLOUR_BEIGE = 13;   // the beep button, the monitor picture (57, 50, 43)
constexpr int16_t COLOUR_YELLOW = 14;  // page titles and warnings
constexpr int16_t COLOUR_WHITE = 15;   // outlines, message box, work-area text
