// The main screen's layout, read by the code that draws it and by the loops that hit-test
// it: the close box, the buttons of the menu bar and of the lower band, and the place in
// the work area where the pages' text starts. Pixels, x to the right, y downwards, both
// corners of a rectangle included.
#pragma once
#include <cstdint>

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

// A button of the main screen: the rectangle (left, top)-(left + width, top + height), as
// drawBevelBox(left, top, width, height) draws the raised ones. A click anywhere in it,
// edges included, is a click on the button.
struct ScreenButton {
    int16_t left;
    int16_t top;
    int16_t width;
    int16_t height;
};
constexpr int16_t buttonRight(const ScreenButton& button) { return static_cast<int16_t>(button.left + button.width); }
constexpr int16_t buttonBottom(const ScreenButton& button) { return static_cast<int16_t>(button.top + button.height); }
constexpr bool inButton(const ScreenButton& button, int32_t x, int32_t y) {
    return x >= button.left && x <= buttonRight(button) && y >= button.top && y <= buttonBottom(button);
}

// The menu bar's three pull-down buttons; the pickers of the copy procedures and READMEs
// put their two choices where COPY and HELP stand.
constexpr ScreenButton VIEW_BUTTON = {32, 41, 80, 20};
constexpr ScreenButton COPY_BUTTON = {113, 41, 80, 20};
constexpr ScreenButton HELP_BUTTON = {194, 41, 80, 20};
// The three picture buttons at the right end of the menu bar.
constexpr ScreenButton BEEP_BUTTON = {547, 40, 22, 22};
constexpr ScreenButton CLOCK_BUTTON = {571, 40, 22, 22};
constexpr ScreenButton DIRECTORY_BUTTON = {595, 40, 22, 22};
// The lower band's four buttons; SETMODE is the narrow one.
constexpr ScreenButton EXIT_BUTTON = {22, 358, 80, 80};
constexpr ScreenButton DOS_SHELL_BUTTON = {103, 358, 80, 80};
constexpr ScreenButton SETMODE_BUTTON = {184, 358, 33, 80};
constexpr ScreenButton VIDEO_STATUS_BUTTON = {218, 358, 80, 80};

// The pages in the upper work area (help, the copy procedures' texts, the "Unable to copy"
// notes, the driver lists, the SETMODE page) start their lines here.
constexpr int16_t WORK_TEXT_X = 31;
constexpr int16_t WORK_TEXT_Y = 72;
// The row pitch of the pages in the 16-high font.
constexpr int16_t WORK_LINE_STEP = 16;
