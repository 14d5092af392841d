// Boxes, buttons and panels: the raised box, the menu bar with its buttons,
// the pull-down frame, the message box and its stop sign, the work-area fills.
#include "ui/boxes.h"

#include "platform/services.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"

void drawBevelBox(int16_t x, int16_t y, int16_t w, int16_t h) {
    const int16_t x2 = static_cast<int16_t>(x + w);
    const int16_t y2 = static_cast<int16_t>(y + h);

    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, x, y, x2, y2);

    // The white band along the top and the left edge.
    setColor(COLOUR_WHITE);
    moveTo(x, y2);
    lineTo(x, y);
    lineTo(x2, y);
    lineTo(static_cast<int16_t>(x2 - 2), static_cast<int16_t>(y + 2));
    lineTo(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2));
    lineTo(static_cast<int16_t>(x + 2), static_cast<int16_t>(y2 - 2));
    lineTo(x, y2);
    floodFill(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 1), COLOUR_WHITE);

    // The dark band along the bottom and the right edge; it owns the mitres.
    setColor(COLOUR_DARK_GREY);
    moveTo(x, y2);
    lineTo(x2, y2);
    lineTo(x2, y);
    lineTo(static_cast<int16_t>(x2 - 2), static_cast<int16_t>(y + 2));
    lineTo(static_cast<int16_t>(x2 - 2), static_cast<int16_t>(y2 - 2));
    lineTo(static_cast<int16_t>(x + 2), static_cast<int16_t>(y2 - 2));
    lineTo(x, y2);
    floodFill(static_cast<int16_t>(x + 2), static_cast<int16_t>(y2 - 1), COLOUR_DARK_GREY);
}

// The three pull-down buttons of the menu bar: the button, its hot letter and the rest of the caption.
struct MenuButton {
    ScreenButton box;
    int16_t hotX;
    const char* hot;
    int16_t restX;
    const char* rest;
};
constexpr MenuButton MENU_BUTTONS[] = {
    {VIEW_BUTTON, 57, "V", 65, "IEW"},
    {COPY_BUTTON, 138, "C", 146, "OPY"},
    {HELP_BUTTON, 219, "H", 227, "ELP"},
};
constexpr int16_t MENU_LABEL_Y = 45;

// The beep button's note: character 14 of the PC character set.
constexpr char MUSIC_NOTE[] = "\x0E";

static void drawMenuButtonLabels(const MenuButton& button) {
    drawText(MENU_LABEL_Y, button.hotX, button.hot, COLOUR_RED, 1, 16);
    drawText(MENU_LABEL_Y, button.restX, button.rest, COLOUR_BLACK, 1, 16);
}

void drawButtonBox(const ScreenButton& button) { drawBevelBox(button.left, button.top, button.width, button.height); }

// The rectangle of a button in the current colour.
static void fillButton(const ScreenButton& box) {
    drawRectangle(GRAPH_FILL, box.left, box.top, buttonRight(box), buttonBottom(box));
}

void repaintMenuButton(int16_t x1) {
    for (const MenuButton& button : MENU_BUTTONS) {
        if (button.box.left != x1) continue;
        setColor(COLOUR_LIGHT_GREY);
        fillButton(button.box);
        drawButtonBox(button.box);
        drawMenuButtonLabels(button);
    }
}

void drawBeepLamp() {
    setColor(BeepEnabled == 1 ? COLOUR_LIGHT_GREEN : COLOUR_BLACK);
    drawRectangle(GRAPH_FILL, 552, 56, 564, 59);
}

void drawMenuBar() {
    for (const MenuButton& button : MENU_BUTTONS) drawButtonBox(button.box);
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_BORDER, 31, 40, 275, 62);
    for (const MenuButton& button : MENU_BUTTONS) drawMenuButtonLabels(button);

    // Directory button: a black folder-and-page picture with a white left edge.
    setColor(COLOUR_BLACK);
    fillButton(DIRECTORY_BUTTON);
    setColor(COLOUR_LIGHT_GREY);
    drawEllipse(GRAPH_FILL, 603, 48, 609, 54);
    setPixel(611, 53);
    setPixel(617, 46);
    moveTo(606, 57);
    lineTo(606, 61);
    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_FILL, 597, 42, 604, 45);
    moveTo(594, 40);
    lineTo(594, 62);

    // Clock button: blue dial, yellow hour marks, red centre, white hands.
    setColor(COLOUR_BLACK);
    fillButton(CLOCK_BUTTON);
    setColor(COLOUR_WHITE);
    moveTo(570, 40);
    lineTo(570, 62);
    setColor(COLOUR_LIGHT_BLUE);
    drawEllipse(GRAPH_FILL, 572, 41, 592, 61);
    setColor(COLOUR_YELLOW);
    moveTo(582, 42);
    lineTo(582, 43);
    moveTo(582, 59);
    lineTo(582, 60);
    moveTo(573, 51);
    lineTo(574, 51);
    moveTo(590, 51);
    lineTo(591, 51);
    setColor(COLOUR_RED);
    setPixel(582, 51);
    setColor(COLOUR_WHITE);
    moveTo(583, 50);
    lineTo(587, 43);
    moveTo(583, 52);
    lineTo(587, 56);

    // Beep button: a note over the lamp that shows BeepEnabled.
    setColor(COLOUR_BEIGE);
    fillButton(BEEP_BUTTON);
    setColor(COLOUR_WHITE);
    moveTo(546, 40);
    lineTo(546, 62);
    drawText(40, 554, MUSIC_NOTE, COLOUR_BLACK, 1, 16);
    setColor(COLOUR_BLACK);
    drawRectangle(GRAPH_BORDER, 551, 55, 565, 60);
    drawBeepLamp();
}

void clearMenuBar() {
    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, 16, 40, 617, 62);
}

void clearWorkArea(int16_t colour) {
    // The lower band's divider runs into the rim below the work area: take that part away.
    setColor(COLOUR_CYAN);
    moveTo(311, 440);
    lineTo(311, 443);
    setColor(colour);
    drawRectangle(GRAPH_FILL, 16, 64, 617, 438);
    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_BORDER, 15, 63, 618, 439);
}

void clearUpperWorkArea(int16_t colour) {
    setColor(colour);
    drawRectangle(GRAPH_FILL, 16, 64, 617, 349);
}

int16_t drawPullDownFrame(int16_t count, int16_t plus, int16_t minus) {
    const int16_t b = static_cast<int16_t>(69 + 14 * count + plus - minus);
    saveArea(15, 64, 175, static_cast<int16_t>(b - 60), SaveAreaOffset);
    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_FILL, 16, 63, 189, static_cast<int16_t>(b + 1));
    setColor(COLOUR_BLACK);
    drawRectangle(GRAPH_BORDER, 16, 64, 188, b);
    for (int16_t k = 0; k < count; ++k) {
        const int16_t r = static_cast<int16_t>(79 + 15 * k);
        moveTo(16, r);
        lineTo(188, r);
    }
    return b;
}

void openMessageBox() {
    saveArea(34, 220, 572, 54, SaveAreaOffset);
    setColor(COLOUR_WHITE);
    drawRectangle(GRAPH_FILL, 34, 220, 596, 270);
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_BORDER, 36, 222, 594, 268);
}

constexpr char STOP_TEXT[] = "STOP";

void drawStopSign() {
    setColor(COLOUR_RED);
    moveTo(45, 236);
    lineTo(55, 228);
    lineTo(75, 228);
    lineTo(85, 236);
    lineTo(85, 252);
    lineTo(75, 260);
    lineTo(55, 260);
    lineTo(45, 252);
    lineTo(45, 236);
    floodFill(65, 244, COLOUR_RED);
    drawText(237, 50, STOP_TEXT, COLOUR_WHITE, 1, 16);
}

const char AbortHint[] = "(Press Esc key to abort)";

constexpr int16_t MENU_HINT_X = 114;
constexpr int16_t MENU_HINT_Y = 44;

void drawMenuHint(const char* text) { drawText(MENU_HINT_Y, MENU_HINT_X, text, COLOUR_BLACK, 1, 16); }

void clearMenuHint() {
    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, MENU_HINT_X, 40, 617, 62);
}

void repaintCloseBox() {
    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, CLOSE_BOX_LEFT, CLOSE_BOX_TOP, CLOSE_BOX_RIGHT, CLOSE_BOX_BOTTOM);
    drawBevelBox(CLOSE_BOX_LEFT, CLOSE_BOX_TOP, CLOSE_BOX_SIZE, CLOSE_BOX_SIZE);
}

void drawMenuTab(const char* title, int16_t tabRight) {
    constexpr int16_t TAB_LEFT = 16, TAB_TOP = 40, TAB_BOTTOM = 62;
    constexpr int16_t TITLE_Y = 39, TITLE_X = 18;
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_FILL, TAB_LEFT, TAB_TOP, tabRight, TAB_BOTTOM);
    setColor(COLOUR_WHITE);
    moveTo(static_cast<int16_t>(tabRight + 1), TAB_TOP);
    lineTo(static_cast<int16_t>(tabRight + 1), TAB_BOTTOM);
    drawText(TITLE_Y, TITLE_X, title, COLOUR_WHITE, 0, 14);
}
