// The VIEW menu: the READMEs through the application list, the update notes, the vendor note,
// the driver lists, any named text file, and printing a file with the DOS print command.
#include "menus/view_menu.h"

#include <cstring>

#include "card/card.h"
#include "install/app_table.h"
#include "menus/app_menu.h"
#include "menus/menu_engine.h"
#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/main_screen.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"
#include "viewer/driver_list.h"
#include "viewer/viewer.h"

// The name typed at the last file-name prompt (at most 65 characters, NUL-terminated); one
// blank before the first prompt. Written by promptFileName, read by FILE and PRINT FILE.
char FileNameBuffer[66] = " ";

namespace {

constexpr char VIEW_TITLE[] = "VIEW";
constexpr int16_t TAB_RIGHT = 50;
constexpr int16_t VIEW_ITEM_COUNT = 7;
// The menu's labels in display order, a null after the last. Constant.
const char* const ViewItems[VIEW_ITEM_COUNT + 1] = {
    "README", "UPDATE.DRV", "VENDOR SUPPORT", "AVAILABLE DRIVERS", "COMPATIBLE DRIVERS", "FILE", "PRINT FILE", nullptr,
};
constexpr int16_t ITEM_README = 1;
constexpr int16_t ITEM_UPDATE = 2;
constexpr int16_t ITEM_VENDOR = 3;
constexpr int16_t ITEM_AVAILABLE = 4;
constexpr int16_t ITEM_COMPATIBLE = 5;
constexpr int16_t ITEM_FILE = 6;
constexpr int16_t ITEM_PRINT = 7;

constexpr char UPDATE_NAME[] = "UPDATE.DRV";
constexpr char UPDATE_COMPRESSED_NAME[] = "UPDATE._DR";
constexpr char VENDOR_LINE[] = "       The TORV2 has no Vendor Support at this time.";

constexpr char FILE_NAME_PROMPT[] = "ENTER FILE NAME:";

// PRINT FILE on the text screen. The name travels as the one argument of PRINT; it is
// never used as a format.
constexpr char PRINT_HEADING[] = "PRINT FILE: %s\n";
constexpr char PRINT_COMMAND[] = "PRINT ";
constexpr int16_t PRINT_LINE_SIZE = 80;
constexpr char RETURN_LINE1[] = "\nType any key to return to the\n";
constexpr char RETURN_LINE2[] = "TORV2 Drivers Utility...\n";

void runViewItem(int16_t item, int16_t) {
    switch (item) {
    case ITEM_README: applicationMenu(MODE_VIEW, VIEW_TITLE, TAB_RIGHT); break;
    case ITEM_UPDATE: viewFile(UPDATE_NAME, UPDATE_COMPRESSED_NAME); break;
    case ITEM_VENDOR: showOneLineMessage(VENDOR_LINE); break;
    case ITEM_AVAILABLE: showDriverList(0); break;
    case ITEM_COMPATIBLE: showDriverList(1); break;
    case ITEM_FILE: viewNamedFile(); break;
    case ITEM_PRINT: printFile(); break;
    default: break;
    }
}

}  // namespace

void viewMenu() {
    const MenuDefinition menu = {VIEW_TITLE, TAB_RIGHT, ViewItems, VIEW_ITEM_COUNT, 2, 0, runViewItem, 0};
    runMenu(&menu);
    clearMenuBar();
    drawMenuBar();
}

EntryResult promptFileName() {
    if (MousePresent) setPointerVisible(0);
    drawMenuHint(AbortHint);
    drawPromptField();
    drawText(PROMPT_Y, PROMPT_X, FILE_NAME_PROMPT, COLOUR_BLACK, 1, 14);
    const EntryResult result = enterText(ENTRY_Y, ENTRY_X, ENTRY_SIZE, 1, 1, 0, FileNameBuffer);
    closeMessageBox();
    clearMenuHint();
    if (MousePresent) {
        setPointerVisible(1);
        readMousePress();
    }
    return result;
}

void viewNamedFile() {
    RootReadmeMode = 0;
    if (promptFileName() != ENTRY_ESCAPED) viewFile(FileNameBuffer, FileNameBuffer);
    RootReadmeMode = 0;
}

void printFile() {
    if (promptFileName() == ENTRY_ESCAPED) return;
    videoBiosCall(0x00, TEXT_MODE, 0, 0, 0, 0, 0, 0);
    setTextPosition(1, 1);
    printStandardOutput(PRINT_HEADING, FileNameBuffer);
    char line[PRINT_LINE_SIZE]{};
    std::strcpy(line, PRINT_COMMAND);
    std::strncat(line, FileNameBuffer, sizeof line - sizeof PRINT_COMMAND);
    runCommandLine(line);
    printStandardOutput(RETURN_LINE1);
    printStandardOutput(RETURN_LINE2);
    readKey();
    setUpMainScreen();
}
