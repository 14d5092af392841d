// The main screen and the main loop that dispatches clicks and keys to the features.
#include "app/app.h"
#include "card/card.h"
#include "menus/app_menu.h"
#include "menus/view_menu.h"
#include "platform/services.h"
#include "screens/lower_panel.h"
#include "screens/screens.h"
#include "ui/beep.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/session.h"
#include "ui/text.h"

// The four colours the main screen sets (DAC register, red, green, blue).
struct PaletteEntry {
    uint8_t reg, red, green, blue;
};
constexpr PaletteEntry MAIN_PALETTE[] = {
    {COLOUR_PANEL_BLUE, 14, 21, 36},
    {COLOUR_BACKGROUND_GREY, 28, 28, 28},
    {COLOUR_SHADOW_GREY, 16, 16, 16},
    {COLOUR_BEIGE, 57, 50, 43},
};

static void switchScreen(uint8_t al) {
    // Video BIOS 12h, BL = 36h: video refresh off (AL = 01h) or on (AL = 00h).
    InRegisters.h.ah = 0x12;
    InRegisters.h.al = al;
    InRegisters.h.bl = 0x36;
    interruptCall(0x10, &InRegisters, &OutRegisters, &SegmentRecord);
}

static void mouseFunction(uint16_t function) {
    InRegisters.x.ax = function;
    InRegisters.x.bx = 0;
    interruptCall(0x33, &InRegisters, &OutRegisters, &SegmentRecord);
}

void drawMainScreen() {
    for (const PaletteEntry& entry : MAIN_PALETTE)
        videoBiosCall(0x10, 0x10, 0, entry.reg, entry.green, entry.blue, entry.red, 0);

    setColor(COLOUR_BACKGROUND_GREY);
    drawRectangle(GRAPH_FILL, 0, 0, 639, 479);
    setColor(COLOUR_SHADOW_GREY);
    drawRectangle(GRAPH_FILL, 22, 19, 629, 450);
    setColor(COLOUR_PANEL_BLUE);
    drawRectangle(GRAPH_FILL, 10, 9, 623, 444);

    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_BORDER, 0, 0, 639, 479);
    drawRectangle(GRAPH_BORDER, 10, 9, 623, 444);

    // The cyan rim, four pixels wide, and the strips around the close box.
    setColor(COLOUR_CYAN);
    for (int16_t i = 0; i < 4; ++i)
        drawRectangle(GRAPH_BORDER, static_cast<int16_t>(11 + i), static_cast<int16_t>(10 + i),
                      static_cast<int16_t>(622 - i), static_cast<int16_t>(443 - i));
    drawRectangle(GRAPH_FILL, 15, 35, 618, 38);
    drawRectangle(GRAPH_FILL, 36, 14, 39, 35);

    drawBevelBox(CLOSE_BOX_LEFT, CLOSE_BOX_TOP, CLOSE_BOX_SIZE, CLOSE_BOX_SIZE);

    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_BORDER, 15, 39, 618, 439);
    moveTo(16, 63);
    lineTo(617, 63);

    clearMenuBar();
    drawTitle();
    drawMenuBar();
    drawLowerPanel();

    mouseFunction(0x0002);  // the driver's own cursor stays hidden
    if (MousePresent == 1) initHardwarePointer();
    switchScreen(0x00);
}

void drawTitle() {
    drawText(17, 201, ProgramTitle, COLOUR_WHITE, 1, 16);
    drawText(17, 393, ProgramVersion, COLOUR_WHITE, 1, 16);
}

void toggleBeep() {
    if (BeepEnabled == 1) {
        BeepEnabled = 0;
    } else {
        BeepEnabled = 1;
        warningBeep();
    }
    drawBeepLamp();
}

static bool within(uint16_t value, uint16_t low, uint16_t high) { return value >= low && value <= high; }

// Lower band buttons share their rows; the menu-bar buttons theirs.
constexpr uint16_t BAND_Y1 = 358, BAND_Y2 = 438;
constexpr uint16_t MENU_Y1 = 41, MENU_Y2 = 61;
constexpr uint16_t BAR_Y1 = 40, BAR_Y2 = 62;

// A click (press count non-zero) at the last press position; returns after the action.
static void handleClick(uint16_t x, uint16_t y) {
    if (inCloseBox(x, y)) {
        repaintCloseBox();
        exitProgram();
    }
    if (within(y, BAND_Y1, BAND_Y2)) {
        if (within(x, 22, 102)) exitProgram();
        if (within(x, 103, 183)) {
            runDosShell();
            return;
        }
        if (within(x, 184, 217)) {
            runSetmode();
            return;
        }
        if (within(x, 218, 298)) {
            showVideoStatus();
            return;
        }
    }
    if (within(y, MENU_Y1, MENU_Y2)) {
        if (within(x, 32, 112)) {
            repaintMenuButton(32);
            waitButtonRelease();
            viewMenu();
            return;
        }
        if (within(x, 113, 193)) {
            repaintMenuButton(113);
            waitButtonRelease();
            copyMenu();
            return;
        }
        if (within(x, 194, 274)) {
            repaintMenuButton(194);
            waitButtonRelease();
            showHelp();
            return;
        }
    }
    if (within(y, BAR_Y1, BAR_Y2)) {
        if (within(x, 595, 617)) {
            showDirectory();
            return;
        }
        if (within(x, 571, 593)) {
            showDateTime();
            waitButtonRelease();
            return;
        }
        if (within(x, 547, 569)) {
            toggleBeep();
            waitButtonRelease();
            return;
        }
    }
    waitButtonRelease();
}

// The main loop's key table: an extended key's scan code, or the plain character of that code.
static void handleKey(uint16_t code) {
    switch (code) {
        case KEY_ESC: exitProgram();
        case KEY_ALT_S: showVideoStatus(); break;
        case KEY_ALT_D: runDosShell(); break;
        case KEY_ALT_H: showHelp(); break;
        case KEY_ALT_C: copyMenu(); break;
        case KEY_ALT_V: viewMenu(); break;
        case KEY_ALT_M: runSetmode(); break;
        case KEY_F1: showDirectory(); break;
        case KEY_F2: showDateTime(); break;
        case KEY_F3: toggleBeep(); break;
        default: break;  // every other code does nothing here
    }
}

[[noreturn]] void mainLoop() {
    for (;;) {
        const MouseState mouse = pollStep(true);
        if (mouse.presses != 0) handleClick(mouse.x, mouse.y);

        // Space must not open the DOS shell as Alt-D does.
        if (keyWaiting() == 1) handleKey(readKeyCodeSpaceIgnored());
    }
}
