// The application list: the thirteen applications of the driver disk, for VIEW and for COPY.
#include "menus/app_menu.h"

#include "install/app_table.h"
#include "menus/menu_engine.h"
#include "platform/services.h"
#include "ui/boxes.h"

namespace {

// The chosen item n is table row n - 1; the context carries the mode.
void runApplicationItem(int16_t item, int16_t mode) { dispatchApplication(mode, static_cast<int16_t>(item - 1)); }

}  // namespace

void applicationMenu(int16_t mode, const char* title, int16_t tabRight) {
    const MenuDefinition menu = {
        title, tabRight, ApplicationTable[APPLICATION_LABEL], APPLICATION_COUNT, 8, 0, runApplicationItem, mode};
    runMenu(&menu);
}

void copyMenu() {
    applicationMenu(MODE_COPY, "COPY", 50);
    clearMenuBar();
    drawMenuBar();
}
