// The pull-down menu engine: a red tab on the menu bar, a white box of one
// 15-pixel row per item below it, a blue highlight bar moved with Up and Down,
// an item chosen with Enter or a click, the menu left with Esc or the close box.
#include "menus/menu_engine.h"

#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/text.h"

// Item number (from 1) of the highlighted item. Written by runMenu and the
// select operations; every opening of a menu sets it to 1.
int16_t MenuCurrentItem{};
// Item number of the item whose bar was last drawn highlighted. Written by
// runMenu and updateHighlight.
int16_t MenuPreviousItem{};

// One row per item: label at y 66 + 15(n - 1), bar and click area 14 rows from 65 + 15(n - 1).
constexpr int16_t ITEM_PITCH = 15;
constexpr int16_t LABEL_TOP = 66;
constexpr int16_t LABEL_X = 25;
constexpr int16_t LABEL_SCALE = 1;
constexpr int16_t LABEL_HEIGHT = 14;
constexpr int16_t BAR_LEFT = 17;
constexpr int16_t BAR_RIGHT = 187;
constexpr int16_t BAR_TOP = 65;
constexpr int16_t BAR_ROWS = 14;

// The area under the pull-down box: x 15, y 64, width 175, height B - 60.
constexpr int16_t PULLDOWN_SAVE_X = 15;
constexpr int16_t PULLDOWN_SAVE_Y = 64;
constexpr int16_t PULLDOWN_SAVE_WIDTH = 175;
constexpr int16_t PULLDOWN_SAVE_TRIM = 60;

static int16_t itemBarTop(int16_t n) { return static_cast<int16_t>(BAR_TOP + ITEM_PITCH * (n - 1)); }

void drawMenuItems(const char* const* list, int16_t count) {
    for (int16_t n = 1; n <= count; ++n)
        drawText(static_cast<int16_t>(LABEL_TOP + ITEM_PITCH * (n - 1)), LABEL_X, list[n - 1], COLOUR_BLACK,
                 LABEL_SCALE, LABEL_HEIGHT);
    drawItemBar(list, 1, 1);
}

void drawItemBar(const char* const* list, int16_t n, int16_t on) {
    const int16_t top = itemBarTop(n);
    setColor(on == 1 ? COLOUR_LIGHT_BLUE : COLOUR_WHITE);
    drawRectangle(GRAPH_FILL, BAR_LEFT, top, BAR_RIGHT, static_cast<int16_t>(top + BAR_ROWS - 1));
    drawText(static_cast<int16_t>(LABEL_TOP + ITEM_PITCH * (n - 1)), LABEL_X, list[n - 1],
             on == 1 ? COLOUR_WHITE : COLOUR_BLACK, LABEL_SCALE, LABEL_HEIGHT);
}

void updateHighlight(const char* const* list) {
    drawItemBar(list, MenuPreviousItem, 0);
    drawItemBar(list, MenuCurrentItem, 1);
    MenuPreviousItem = MenuCurrentItem;
}

void selectPreviousItem(int16_t count) {
    --MenuCurrentItem;
    if (MenuCurrentItem == 0) MenuCurrentItem = count;
}

void selectNextItem(int16_t count) {
    ++MenuCurrentItem;
    if (MenuCurrentItem > count) MenuCurrentItem = 1;
}

static void restorePullDownArea(int16_t bottom) {
    restoreArea(PULLDOWN_SAVE_X, PULLDOWN_SAVE_Y, PULLDOWN_SAVE_WIDTH,
                static_cast<int16_t>(bottom - PULLDOWN_SAVE_TRIM), SaveAreaOffset);
}

void closeMenuAfterClick(const char* const* list, int16_t bottom) {
    updateHighlight(list);
    restorePullDownArea(bottom);
    waitButtonRelease();
}

void runMenu(const MenuDefinition* menu) {
    const char* const* list = menu->items;
    const int16_t count = menu->count;

    MenuCurrentItem = 1;
    MenuPreviousItem = 1;

    clearMenuBar();
    drawMenuTab(menu->title, menu->tabRight);

    const int16_t bottom = drawPullDownFrame(count, menu->framePlus, menu->frameMinus);
    drawMenuItems(list, count);

    for (;;) {
        const MouseState mouse = pollStep(true);
        if (closeBoxPressed(mouse)) {
            restorePullDownArea(bottom);
            return;
        }
        if (mouse.buttons & MOUSE_LEFT_DOWN) {
            const int16_t x = static_cast<int16_t>(mouse.x);
            const int16_t y = static_cast<int16_t>(mouse.y);
            int16_t clicked = 0;
            if (x >= BAR_LEFT && x <= BAR_RIGHT) {
                for (int16_t n = 1; n <= count; ++n) {
                    const int16_t top = itemBarTop(n);
                    if (y >= top && y <= top + BAR_ROWS - 1) {
                        clicked = n;
                        break;
                    }
                }
            }
            if (clicked != 0) {
                MenuCurrentItem = clicked;
                closeMenuAfterClick(list, bottom);
                if (menu->action) menu->action(clicked, menu->context);
                return;
            }
            waitButtonRelease();
        }

        // An extended key's scan code is not told apart from a plain character of the same value.
        if (keyWaiting() == 1) {
            switch (readKeyCode()) {
            case KEY_DOWN:
                selectNextItem(count);
                updateHighlight(list);
                break;
            case KEY_UP:
                selectPreviousItem(count);
                updateHighlight(list);
                break;
            case KEY_ENTER:
                restorePullDownArea(bottom);
                if (menu->action) menu->action(MenuCurrentItem, menu->context);
                return;
            case KEY_ESC:
                repaintCloseBox();
                restorePullDownArea(bottom);
                return;
            default: break;
            }
        }
    }
}
