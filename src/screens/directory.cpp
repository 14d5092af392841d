// The DIRECTORY screen: asks for a drive and path, lists every entry there
// five to a row and 110 to a page, then puts the previous drive and directory
// back. Keyboard only: the hardware pointer is hidden while it runs. The last
// page stays in the work area.
#include "card/card.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"

// The path typed at the directory prompt; enterText writes it from the first
// byte. Kept for the whole run; it starts as a single blank.
char DirectoryPathBuffer[66] = " ";

constexpr char TAB_TITLE[] = "DIRECTORY";
constexpr char PROMPT[] = "ENTER NEW PATH & PRESS ENTER, OR PRESS ENTER FOR DEFAULT PATH:";
constexpr char DRIVE_ERROR[] = "       ERROR:  Drive specified could not be found.";
constexpr char MORE_ENTRIES[] = "PRESS ANY KEY FOR MORE DIRECTORY ENTRIES";

// The search that lists every kind of entry, hidden, system and directories included.
constexpr char ALL_ENTRIES[] = "*.*";
constexpr uint8_t ALL_ATTRIBUTES = 0xFF;

// Page geometry: five columns 112 pixels apart, 22 rows 12 pixels apart.
constexpr int16_t FIRST_COLUMN_X = 45;
constexpr int16_t SECOND_COLUMN_X = 157;
constexpr int16_t COLUMN_STEP = 112;
constexpr int16_t LAST_COLUMN_LIMIT = 500;
constexpr int16_t FIRST_ROW_Y = 66;
constexpr int16_t ROW_STEP = 12;
constexpr int16_t LAST_ROW_LIMIT = 320;

// The drive letter, colon and backslash before the directory DOS reports in
// its 64 bytes.
constexpr int16_t DRIVE_PREFIX_LENGTH = 3;
constexpr int16_t DOS_DIRECTORY_SIZE = 64;

// The drive and directory current before the listing, put back afterwards.
struct SavedPlace {
    char directory[DRIVE_PREFIX_LENGTH + DOS_DIRECTORY_SIZE];
    uint16_t drive;
};

static void drawDirectoryTab() {
    clearMenuBar();
    drawMenuTab(TAB_TITLE, 90);
    drawMenuHint(AbortHint);
}

static void savePlace(SavedPlace* saved) {
    saved->drive = dosGetDrive();
    saved->directory[0] = static_cast<char>('A' + saved->drive - 1);
    saved->directory[1] = ':';
    saved->directory[2] = '\\';
    if (dosGetCurrentDirectory(0, saved->directory + DRIVE_PREFIX_LENGTH) != 0)
        saved->directory[DRIVE_PREFIX_LENGTH] = '\0';
}

// Closing, steps 1 and 2: the saved drive, then its directory.
static void restorePlace(const SavedPlace* saved) {
    dosSetDrive(saved->drive);
    dosChangeDirectory(saved->directory);
}

// Closing, steps 3 and 4.
static void finishDirectoryScreen() {
    clearMenuBar();
    drawMenuBar();
    if (MousePresent) {
        setPointerVisible(1);
        readMousePress();
    }
}

static void showDirectoryError(const char* text) {
    if (MousePresent) setPointerVisible(1);
    showOneLineMessage(text);
}

static bool isDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Makes the typed entry, read as drive letter, colon and path, current.
// False when the drive or the path could not be made current (the message has been shown).
static bool enterTypedPlace() {
    if (DirectoryPathBuffer[1] == '\0') DirectoryPathBuffer[2] = '\0';
    DirectoryPathBuffer[1] = ':';

    const char letter = DirectoryPathBuffer[0];
    if (isDriveLetter(letter)) {
        const uint16_t drive = static_cast<uint16_t>((letter | 0x20) - 'a' + 1);
        dosSetDrive(drive);
        if (dosGetDrive() != drive) {
            showDirectoryError(DRIVE_ERROR);
            return false;
        }
    }
    if (dosChangeDirectory(DirectoryPathBuffer) != 0) {
        showDirectoryError(PathNotFoundLine);
        return false;
    }
    return true;
}

static void listCurrentDirectory() {
    clearUpperWorkArea(COLOUR_PANEL_BLUE);

    FindRecord record{};
    int32_t count = 0;
    if (dosFindFirst(ALL_ENTRIES, ALL_ATTRIBUTES, &record) == 0) {
        count = 1;
        while (dosFindNext(&record) == 0) ++count;
    }
    if (count == 0) return;

    dosFindFirst(ALL_ENTRIES, ALL_ATTRIBUTES, &record);
    drawText(FIRST_ROW_Y, FIRST_COLUMN_X, record.name, COLOUR_WHITE, 1, 14);
    int16_t x = SECOND_COLUMN_X;
    int16_t y = FIRST_ROW_Y;
    for (int32_t shown = 1; shown < count; ++shown) {
        dosFindNext(&record);
        drawText(y, x, record.name, COLOUR_WHITE, 1, 14);
        x = static_cast<int16_t>(x + COLUMN_STEP);
        if (x > LAST_COLUMN_LIMIT) {
            x = FIRST_COLUMN_X;
            y = static_cast<int16_t>(y + ROW_STEP);
            if (y > LAST_ROW_LIMIT) {
                drawText(static_cast<int16_t>(y + 8), SECOND_COLUMN_X, MORE_ENTRIES, COLOUR_YELLOW, 1, 8);
                x = FIRST_COLUMN_X;
                y = FIRST_ROW_Y;
                readKey();
                clearUpperWorkArea(COLOUR_PANEL_BLUE);
            }
        }
    }
}

void showDirectory() {
    if (MousePresent) setPointerVisible(0);
    drawDirectoryTab();

    drawPromptField();
    drawText(PROMPT_Y, PROMPT_X, PROMPT, COLOUR_BLACK, 1, 14);
    const EntryResult result = enterText(ENTRY_Y, ENTRY_X, ENTRY_SIZE, 1, 1, 0, DirectoryPathBuffer);
    closeMessageBox();
    clearMenuHint();

    if (result == ENTRY_ESCAPED) {
        finishDirectoryScreen();
        return;
    }

    SavedPlace saved{};
    savePlace(&saved);
    if (result == ENTRY_EMPTY || enterTypedPlace()) listCurrentDirectory();
    restorePlace(&saved);
    finishDirectoryScreen();
}
