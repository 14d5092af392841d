// The driver copy procedure: explanation, target prompt, checks, the copy commands behind the
// graphics screen, and the result. Shared by the six applications whose drivers are copied.
#include "install/copy.h"

#include <cstring>

#include "card/card.h"
#include "install/app_table.h"
#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"
#include "viewer/viewer.h"

// The target directory as the user typed it at the last path prompt (at most 65 characters,
// NUL-terminated). Written by the copy procedures' text entry, read by the copy commands;
// never cleared between procedures.
char CopyPathBuffer[66]{};

namespace {

// Work-area texts: from the pages' origin down, 16 pixels apart, 16-high font.
constexpr int16_t TEXT_HEIGHT = 16;

// The copy failure: two lines, at the rows of the other two-line boxes.
constexpr char COPY_ERROR_LINE1[] = "ERROR: The driver files could not be copied.  Please check";
constexpr char COPY_ERROR_LINE2[] = "       the target directory and disk space, and retry.";

// The saved directory: drive, colon, backslash and the up to 63 characters and NUL that
// DOS function 47h gives.
constexpr int16_t SAVED_DIRECTORY_SIZE = 67;
constexpr int16_t COMMAND_SIZE = 132;

// Video BIOS function 12h, BL = 32h: video addressing off (AL = 1) and on (AL = 0).
constexpr uint8_t VIDEO_ALTERNATE_SELECT = 0x12;
constexpr uint8_t VIDEO_ADDRESSING = 0x32;
constexpr uint8_t ADDRESSING_OFF = 0x01;
constexpr uint8_t ADDRESSING_ON = 0x00;

// A driver file not yet decompressed stands on the disk under its second name, as
// README._ and UPDATE._DR do: the extension becomes "_" and its first two characters
// ("word50\screen.vid" -> "word50\screen._vi"); a name without one gets "._".
constexpr int16_t COMPRESSED_NAME_SIZE = 80;

void compressedNameOf(const char* path, char* compressed) {
    int16_t length = static_cast<int16_t>(std::strlen(path));
    if (length > COMPRESSED_NAME_SIZE - 4) length = COMPRESSED_NAME_SIZE - 4;
    int16_t dot = -1;
    for (int16_t i = length - 1; i >= 0 && path[i] != '\\'; --i) {
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot < 0) {
        std::memcpy(compressed, path, static_cast<size_t>(length));
        std::memcpy(compressed + length, "._", 3);
        return;
    }
    std::memcpy(compressed, path, static_cast<size_t>(dot + 1));
    int16_t out = static_cast<int16_t>(dot + 1);
    compressed[out++] = '_';
    for (int16_t k = dot + 1; k < length && k < dot + 3; ++k) compressed[out++] = path[k];
    compressed[out] = '\0';
}

void saveCurrentDirectory(char* saved) {
    saved[0] = static_cast<char>('A' + dosGetDrive() - 1);
    saved[1] = ':';
    saved[2] = '\\';
    saved[3] = '\0';
    char directory[64]{};
    if (dosGetCurrentDirectory(0, directory) == 0) {
        directory[sizeof directory - 1] = '\0';
        std::strcat(saved, directory);
    }
}

const CopyProcedure WORD_PROCEDURE = {
    0,
    {
        {"The following files will be copied to your WORD50 directory:", COLOUR_WHITE},
        {"SCREEN.VID...  Make sure that DISK 1 is inserted at this time.", COLOUR_WHITE},
        {"WARNING:  MAKE SURE THAT YOU HAVE RENAMED THE ORIGINAL", COLOUR_YELLOW},
        {"SCREEN.VID IN YOUR WORD DIRECTORY BEFORE PERFORMING THIS", COLOUR_YELLOW},
        {"OPERATION.  IF YOU ARE UNSURE, PRESS ESC AT THIS TIME", COLOUR_YELLOW},
        {"AND REVIEW THE README!!", COLOUR_YELLOW},
        {nullptr, 0},
    },
    "ENTER MS WORD PATH & PRESS ENTER, OR PRESS ESC TO ABORT:",
    {"word50\\screen.vid", nullptr},
    {"copy word50\\screen.vid ", nullptr},
    "The WORD50 driver was sucessfully copied.  Please review the",
    "WORD50 Readme for further installation instructions.",
};

}  // namespace

void drawPathPromptBox() { drawPromptField(); }

int16_t runCopyCommands(const char* const* literals) {
    int16_t failed = 0;
    videoBiosCall(VIDEO_ALTERNATE_SELECT, ADDRESSING_OFF, 0, VIDEO_ADDRESSING, 0, 0, 0, 0);
    for (int16_t i = 0; literals[i] != nullptr; ++i) {
        char line[COMMAND_SIZE]{};
        std::strcpy(line, literals[i]);
        std::strcat(line, CopyPathBuffer);
        if (runCommandLine(line) != 0) {
            failed = 1;
            break;
        }
    }
    // The procedure's files land together, or none of them when a command failed: the result
    // shown is what the target directory holds.
    if (finishCommandLines() != 0) failed = 1;
    videoBiosCall(VIDEO_ALTERNATE_SELECT, ADDRESSING_ON, 0, VIDEO_ADDRESSING, 0, 0, 0, 0);
    if (failed) {
        // A full disk, a write-protected target or a refused copy: say so instead of success.
        clearUpperWorkArea(COLOUR_PANEL_BLUE);
        reshowPointer();
        showMessage(COPY_ERROR_LINE1, COPY_ERROR_LINE2, MESSAGE_ROW1_Y, MESSAGE_X, MESSAGE_ROW2_Y, MESSAGE_X);
    }
    return failed;
}

void runCopyProcedure(const CopyProcedure* procedure) {
    char savedDirectory[SAVED_DIRECTORY_SIZE]{};
    saveCurrentDirectory(savedDirectory);
    if (MousePresent) setPointerVisible(0);
    if (procedure->afterPicker) {
        setColor(COLOUR_LIGHT_GREY);
        drawRectangle(GRAPH_FILL, PICKER_FRAME_LEFT, PICKER_FRAME_TOP, PICKER_FRAME_RIGHT, PICKER_FRAME_BOTTOM);
    }
    clearUpperWorkArea(COLOUR_PANEL_BLUE);
    for (int16_t i = 0; procedure->lines[i].text != nullptr; ++i)
        drawText(WORK_TEXT_Y + WORK_LINE_STEP * i, WORK_TEXT_X, procedure->lines[i].text, procedure->lines[i].colour, 1,
                 TEXT_HEIGHT);

    drawPathPromptBox();
    drawText(PROMPT_Y, PROMPT_X, procedure->prompt, COLOUR_BLACK, 1, 14);
    const EntryResult entry = enterText(ENTRY_Y, ENTRY_X, ENTRY_SIZE, 1, 1, 0, CopyPathBuffer);
    closeMessageBox();
    if (procedure->afterPicker) clearUpperWorkArea(COLOUR_PANEL_BLUE);

    if (entry == ENTRY_ESCAPED || entry == ENTRY_EMPTY) {
        if (!procedure->afterPicker) clearUpperWorkArea(COLOUR_PANEL_BLUE);
        reshowPointer();
        return;
    }
    if (dosChangeDirectory(CopyPathBuffer) != 0) {
        if (MousePresent) setPointerVisible(1);
        showOneLineMessage(PathNotFoundLine);
        reshowPointer();
        return;
    }
    dosChangeDirectory(savedDirectory);

    for (int16_t i = 0; procedure->sources[i] != nullptr; ++i) {
        char compressed[COMPRESSED_NAME_SIZE];
        compressedNameOf(procedure->sources[i], compressed);
        if (checkSourceFile(procedure->sources[i], compressed) != 0) {
            reshowPointer();
            return;
        }
    }
    if (runCopyCommands(procedure->commands) == 0) {
        clearUpperWorkArea(COLOUR_PANEL_BLUE);
        drawText(WORK_TEXT_Y, WORK_TEXT_X, procedure->success1, COLOUR_WHITE, 1, TEXT_HEIGHT);
        drawText(WORK_TEXT_Y + WORK_LINE_STEP, WORK_TEXT_X, procedure->success2, COLOUR_WHITE, 1, TEXT_HEIGHT);
    }
    reshowPointer();
}

void copyWordDriver() { runCopyProcedure(&WORD_PROCEDURE); }
