// Message boxes and text entry: the two modal dialogs of the program.
#include "ui/dialogs.h"

#include "card/card.h"
#include "platform/services.h"
#include "ui/beep.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"

const char BlankMessageLine[] = " ";
const char CompressedFileLine1[] = "ERROR: The file selected is compressed.  Please run the";
// The seven blanks match the length of "ERROR: ", so the second line lines up with the text after
// it when both start at the same x.
const char CompressedFileLine2[] = "       decompression program and retry this operation.";
const char MissingFileLine1[] = "ERROR: Can't find file, or file does not exist.  Please check";
const char MissingFileLine2[] = "       to see that the correct disk is inserted, and retry.";
const char MissingSourceLine2[] = "       to see that you have the correct disk inserted & retry.";
const char PathNotFoundLine[] = "       ERROR:  Specified path could not be found.";

// Message lines: 14-high font, scale 1, black on the white box.
constexpr int16_t MESSAGE_FONT = 14;
constexpr char FILE_LABEL[] = "FILE: ";
// Six label characters of 8 pixels take 48, so the name begins one blank cell after the label.
constexpr int16_t FILE_NAME_INDENT = 56;

// Waits for Esc or a click on the close box; other clicks and keys are consumed.
static void runMessageLoop() {
    for (;;) {
        const MouseState mouse = pollStep(false);
        if (closeBoxPressed(mouse)) {
            waitButtonRelease();
            return;
        }
        // Waiting for the release makes a held button count as one click instead of one on each
        // pass.
        if (mouse.buttons & MOUSE_LEFT_DOWN) waitButtonRelease();
        // The key is read only when one is waiting, so that the loop keeps polling the mouse.
        if (keyWaiting() == 1) {
            if (readKey() == KEY_ESC) return;
        }
    }
}

// Modal: returns after the user dismisses the box. openMessageBox saves the screen below first, so
// it must come before any drawing. Positions are passed y before x.
void showMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2) {
    warningBeep();
    openMessageBox();
    drawStopSign();
    drawText(y1, x1, text1, COLOUR_BLACK, 1, MESSAGE_FONT);
    drawText(y2, x2, text2, COLOUR_BLACK, 1, MESSAGE_FONT);
    runMessageLoop();
    closeMessageBox();
}

void showFileMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2,
                     const char* fileName, int16_t yF, int16_t xF) {
    warningBeep();
    openMessageBox();
    drawStopSign();
    drawText(yF, xF, FILE_LABEL, COLOUR_BLACK, 1, MESSAGE_FONT);
    drawText(yF, static_cast<int16_t>(xF + FILE_NAME_INDENT), fileName, COLOUR_BLACK, 1, MESSAGE_FONT);
    drawText(y1, x1, text1, COLOUR_BLACK, 1, MESSAGE_FONT);
    drawText(y2, x2, text2, COLOUR_BLACK, 1, MESSAGE_FONT);
    runMessageLoop();
    closeMessageBox();
}

void showOneLineMessage(const char* text) {
    showMessage(text, BlankMessageLine, ERROR_LINE_Y, MESSAGE_X, ERROR_SECOND_LINE_Y, MESSAGE_X);
}

// Returns 1 if the file can be opened and 0 otherwise, also for a null or empty name. Handle 0
// counts as success, since only negative values mean failure.
int16_t fileOpens(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    const int16_t handle = fileOpenText(name);
    if (handle < 0) return 0;
    fileClose(handle);
    return 1;
}

// The name goes on row 1 and the two text lines on rows 2 and 3. missingLine2 is used only when
// compressed is 0.
void showUnopenedFile(int16_t compressed, const char* shownName, const char* missingLine2) {
    if (compressed)
        showFileMessage(CompressedFileLine1, CompressedFileLine2, MESSAGE_ROW2_Y, MESSAGE_X, MESSAGE_ROW3_Y, MESSAGE_X,
                        shownName, MESSAGE_ROW1_Y, MESSAGE_X);
    else
        showFileMessage(MissingFileLine1, missingLine2, MESSAGE_ROW2_Y, MESSAGE_X, MESSAGE_ROW3_Y, MESSAGE_X, shownName,
                        MESSAGE_ROW1_Y, MESSAGE_X);
}

void reportUnopenedFile(const char* compressedName, const char* shownName, const char* missingLine2) {
    showUnopenedFile(fileOpens(compressedName), shownName, missingLine2);
}

void reshowPointer() {
    if (MousePresent) setPointerVisible(1);
    readMousePress();
}

// Returns 0 when the file opens, the reverse of fileOpens, and 1 after the user has dismissed the
// message. The pointer is shown again only on the failing path, because the message can be closed
// by a click; on success it stays as the caller left it.
int16_t checkSourceFile(const char* path, const char* compressedPath) {
    const int16_t handle = fileOpenText(path);
    if (handle >= 0) {
        fileClose(handle);
        return 0;
    }
    const int16_t compressed = fileOpens(compressedPath);
    reshowPointer();
    showUnopenedFile(compressed, path, MissingSourceLine2);
    return 1;
}

// Waits until DOS reports a character waiting (interrupt 21h, AH = 0Bh: AL = FFh).
static void waitDosInput() {
    for (;;) {
        InRegisters.h.ah = 0x0B;
        interruptCall(0x21, &InRegisters, &OutRegisters, &SegmentRecord);
        // The call only reports the status; the character stays waiting for the readKey that
        // follows.
        if (OutRegisters.h.al == 0xFF) return;
    }
}

// The underline cursor of the cell at column c, in the colour given.
static void fillCursor(int16_t y, int16_t c, int16_t colour) {
    setColor(colour);
    drawRectangle(GRAPH_FILL, c, static_cast<int16_t>(y + 13), static_cast<int16_t>(c + 7),
                  static_cast<int16_t>(y + 14));
}

// Positions count from 1: p is the next one to fill, stored at buffer[p - 1], and c is its screen
// column. The buffer needs size bytes and start must lie in 1 to size, with x the cell of start.
// With size 5 and start 1, four characters fill buffer[0] to buffer[3], p becomes 5, a fifth only
// beeps, and the terminator goes to buffer[4].
EntryResult enterText(int16_t y, int16_t x, int16_t size, int16_t start, int16_t clearCell, int16_t reserved,
                      char* buffer) {
    (void)clearCell;  // the cell of a deleted character is always cleared
    (void)reserved;

    EntryResult result = ENTRY_TYPED;
    int16_t p = start;
    int16_t c = x;
    fillCursor(y, c, COLOUR_LIGHT_GREY);

    for (;;) {
        waitDosInput();
        const uint16_t code = readKey();

        if (code == KEY_ENTER) {
            // Compared with start, not 1, so text the caller placed before start does not count as
            // typed.
            if (p == start) result = ENTRY_EMPTY;
            break;
        }
        if (code == KEY_ESC) {
            result = ENTRY_ESCAPED;
            break;
        }
        if (code == KEY_BACKSPACE) {
            if (p == 1) {
                warningBeep();
                continue;
            }
            p = static_cast<int16_t>(p - 1);
            c = static_cast<int16_t>(c - 8);
            // p is already the new position. With size 5, stepping back from 5 gives 4 and skips
            // this, as no cursor is drawn at position 5.
            if (p < size - 1) fillCursor(y, static_cast<int16_t>(c + 8), COLOUR_BLACK);
            setColor(COLOUR_BLACK);
            drawRectangle(GRAPH_FILL, c, y, static_cast<int16_t>(c + 8), static_cast<int16_t>(y + 14));
            // Drawn after the cell is cleared, since the clearing covers the cursor rows too.
            fillCursor(y, c, COLOUR_LIGHT_GREY);
            continue;
        }
        if (p == size) {
            warningBeep();
            continue;
        }
        // In the last usable cell the underline stays below the character; Backspace or the
        // clean-up after the loop removes it.
        if (p < size - 1) fillCursor(y, c, COLOUR_BLACK);
        drawChar(y, c, static_cast<uint8_t>(code), COLOUR_WHITE, 1, 14);
        buffer[p - 1] = static_cast<char>(code);
        c = static_cast<int16_t>(c + 8);
        p = static_cast<int16_t>(p + 1);
        if (p < size) fillCursor(y, c, COLOUR_LIGHT_GREY);
    }

    setColor(COLOUR_BLACK);
    if (p < size)
        drawRectangle(GRAPH_FILL, c, static_cast<int16_t>(y + 13), static_cast<int16_t>(c + 7),
                      static_cast<int16_t>(y + 14));
    // The field is full, so the remaining underline is one cell to the left of c.
    if (p == size)
        drawRectangle(GRAPH_FILL, static_cast<int16_t>(c - 8), static_cast<int16_t>(y + 13), c,
                      static_cast<int16_t>(y + 14));
    // Runs after Esc as well, so the buffer is terminated on each way out.
    buffer[p - 1] = 0;
    return result;
}

// Leaves the box open for the entry that follows; closing it is up to the caller. The field is
// black because enterText erases in black.
void drawPromptField() {
    openMessageBox();
    setColor(COLOUR_BLACK);
    drawRectangle(GRAPH_FILL, 55, 240, 576, 262);
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_BORDER, 53, 238, 578, 264);
}
