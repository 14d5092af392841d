// Program start, the main loop that dispatches the clicks and keys on the main screen to the
// features, and the exit.
#include "app/app.h"
#include "card/mouse.h"
#include "menus/app_menu.h"
#include "menus/view_menu.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/beep.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/main_screen.h"
#include "ui/session.h"

constexpr int16_t EXIT_STATUS = 0;

[[noreturn]] void programMain() {
    BeepEnabled = 1;
    setUpMainScreen();
    mainLoop();
}

[[noreturn]] void exitProgram() {
    mouseCall(MOUSE_HIDE_CURSOR);
    setColourTextMode();
    setTextPosition(1, 1);
    printStandardOutput("Exiting %s %s\n", ProgramTitle, ProgramVersion);
    exitWithStatus(EXIT_STATUS);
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

// A menu-bar button clicked: its repaint, the release, then its menu or page.
static void openFromMenuButton(const ScreenButton& button, void (*action)()) {
    repaintMenuButton(button.left);
    waitButtonRelease();
    action();
}

// A click (press count non-zero) at the last press position, tested against the regions in
// the main loop's order; returns after the action.
static void handleClick(uint16_t x, uint16_t y) {
    if (inCloseBox(x, y)) {
        repaintCloseBox();
        exitProgram();
    }
    if (inButton(EXIT_BUTTON, x, y)) exitProgram();
    if (inButton(DOS_SHELL_BUTTON, x, y)) return runDosShell();
    if (inButton(SETMODE_BUTTON, x, y)) return runSetmode();
    if (inButton(VIDEO_STATUS_BUTTON, x, y)) return showVideoStatus();
    if (inButton(VIEW_BUTTON, x, y)) return openFromMenuButton(VIEW_BUTTON, viewMenu);
    if (inButton(COPY_BUTTON, x, y)) return openFromMenuButton(COPY_BUTTON, copyMenu);
    if (inButton(HELP_BUTTON, x, y)) return openFromMenuButton(HELP_BUTTON, showHelp);
    if (inButton(DIRECTORY_BUTTON, x, y)) return showDirectory();
    if (inButton(CLOCK_BUTTON, x, y)) {
        showDateTime();
        waitButtonRelease();
        return;
    }
    if (inButton(BEEP_BUTTON, x, y)) {
        toggleBeep();
        waitButtonRelease();
        return;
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
