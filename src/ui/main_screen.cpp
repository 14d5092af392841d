// The main screen: the palette, the frame, the title, the menu bar, the lower band and the
// hardware pointer, drawn in the dark and then switched on.
#include "ui/main_screen.h"

#include "card/card.h"
#include "card/mouse.h"
#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/layout.h"
#include "ui/lower_panel.h"
#include "ui/palette.h"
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

void setUpMainScreen() {
    startUp();
    drawMainScreen();
    setMouseLimits();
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

    mouseCall(MOUSE_HIDE_CURSOR);
    if (MousePresent == 1) initHardwarePointer();
    switchScreen(SCREEN_ON);
}

void drawTitle() {
    drawText(17, 201, ProgramTitle, COLOUR_WHITE, 1, 16);
    drawText(17, 393, ProgramVersion, COLOUR_WHITE, 1, 16);
}
