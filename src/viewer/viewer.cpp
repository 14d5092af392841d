// The file viewer: reads a text file once, remembers where every line starts,
// keeps only the 22 shown lines and fetches any other line again by its position.
// The lines are console output in the 80x30 character grid of the graphics mode;
// a scroll step lets the video BIOS move the window and writes one new row.
#include "viewer/viewer.h"

#include "platform/services.h"
#include "ui/beep.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/lower_panel.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/text.h"

// The held lines: slots 0 to 21 are the 22 rows of the text window, top to bottom;
// slot 22 is the reading buffer of loadFileIndex. Each holds one NUL-terminated line
// of at most 99 characters; in slots 0 to 21 the bytes after the NUL are zero.
// Written by the viewer, reused by showDriverList.
char LineSlots[VIEWER_SLOTS][VIEWER_LINE_SIZE]{};
// Entry n: the file position where line n starts. Written by loadFileIndex.
int32_t LinePositions[VIEWER_MAX_LINES]{};
// Number of the last line read (0 also for an empty file). Written by loadFileIndex
// and showDriverList.
uint16_t LastLineIndex{};
// The bottom row's line while LastScroll is none or down, the top row's line while
// it is up. Written by loadFileIndex and the scroll steps.
int16_t ViewLine{};
// Direction of the last successful scroll. Written by viewFile and the scroll steps.
ScrollDirection LastScroll{};
// First and last character index shown of every line: 0-73, 12-85 or 25-98.
// Written by viewFile and the pan steps.
int16_t PanStart{};
int16_t PanEnd{};
// 1 while the dispatch shows the driver disk's root README; the viewer only reads it.
// Written by dispatchApplication, viewNamedFile and showDriverList.
int16_t RootReadmeMode{};

const char RootReadmeName[] = ".\\readme";
const char RootReadmeCompressedName[] = ".\\readme._";
const char RootReadmeShownName[] = "README";

// The handle of the file being viewed; it stays open while viewing, since every
// scroll step reads one line from it. Written by viewFile.
static int16_t ViewerFile = -1;

constexpr char ROOT_README_TITLE[] = "Framework README (with other misc. information)";
constexpr char READING_FILE_NOTE[] = "READING FILE";
constexpr char PROGRESS_DOT[] = ".";

// The text window: character rows 6 to 27, columns 4 to 77 of the 80x30 grid.
constexpr int16_t WINDOW_TOP_ROW = 6;
constexpr int16_t WINDOW_BOTTOM_ROW = 27;
constexpr int16_t WINDOW_COLUMN = 4;
constexpr int16_t WINDOW_ROWS = 22;
constexpr int16_t READ_SLOT = 22;
// A file of at most 21 lines ends loading at row 27 or above and gets the short loop.
constexpr int16_t SHORT_FILE_LAST_ROW = 27;

// The video BIOS scroll of the text window (rows 5-26, columns 3-76 counted from 0).
constexpr uint8_t BIOS_SCROLL_UP = 0x06;
constexpr uint8_t BIOS_SCROLL_DOWN = 0x07;
constexpr uint8_t SCROLL_LINES = 1;
constexpr uint8_t BLANK_ATTRIBUTE = 0x00;
constexpr uint8_t SCROLL_TOP = 5;
constexpr uint8_t SCROLL_LEFT = 3;
constexpr uint8_t SCROLL_BOTTOM = 26;
constexpr uint8_t SCROLL_RIGHT = 76;

// The three pan positions.
constexpr int16_t PAN_FIRST_START = 0, PAN_FIRST_END = 73;
constexpr int16_t PAN_MIDDLE_START = 12, PAN_MIDDLE_END = 85;
constexpr int16_t PAN_LAST_START = 25, PAN_LAST_END = 98;

// The title and the progress note in the menu bar, right of the tab.
constexpr int16_t NOTE_Y = 44;
constexpr int16_t NOTE_X = 65;
constexpr int16_t NOTE_SCALE = 1;
constexpr int16_t NOTE_HEIGHT = 16;
constexpr int16_t FIRST_DOT_OFFSET = 96;
constexpr int16_t DOT_STEP = 8;
constexpr int16_t LINES_PER_DOT = 300;
constexpr int16_t PROGRESS_RESTART = 2;
// Filling this strip removes the progress note and leaves the tab.
constexpr int16_t NOTE_CLEAR_LEFT = 60, NOTE_CLEAR_TOP = 40, NOTE_CLEAR_RIGHT = 617, NOTE_CLEAR_BOTTOM = 62;

// The buttons on the menu bar: raised 20x20 boxes in a red border.
constexpr int16_t BUTTON_TOP = 41;
constexpr int16_t BUTTON_SIZE = 20;
constexpr int16_t BUTTON_BOTTOM = 61;
constexpr int16_t BORDER_TOP = 40, BORDER_RIGHT = 616, BORDER_BOTTOM = 62;
constexpr int16_t SHORT_BORDER_LEFT = 573;
constexpr int16_t FULL_BORDER_LEFT = 531;

// One button of the menu bar: its box at x, its glyph, and the step it repeats.
struct ViewerButton {
    int16_t x;
    uint8_t glyph;
    int16_t glyphY;
    int16_t glyphX;
    int16_t glyphHeight;
    void (*step)();
};

// Up, down, left, right; a short file gets only the last two.
static const ViewerButton ViewerButtons[4] = {
    {532, 24, 45, 539, 14, scrollUp},
    {553, 25, 45, 560, 14, scrollDown},
    {574, 27, 44, 581, 16, panLeft},
    {595, 26, 44, 602, 16, panRight},
};
constexpr int16_t ALL_BUTTONS = 4;
constexpr int16_t PAN_BUTTONS_FIRST = 2;
constexpr int16_t PAN_BUTTONS = 2;

static void clearSlot(int16_t slot) {
    for (int16_t i = 0; i < VIEWER_LINE_SIZE; ++i) LineSlots[slot][i] = 0;
}

static void copySlot(int16_t to, int16_t from) {
    clearSlot(to);
    for (int16_t i = 0; i < VIEWER_LINE_SIZE && LineSlots[from][i] != 0; ++i) LineSlots[to][i] = LineSlots[from][i];
}

void drawViewerLine(int16_t row, int16_t column, int16_t slot) {
    for (int16_t i = PanStart; i <= PanEnd; ++i) {
        const uint8_t code = static_cast<uint8_t>(LineSlots[slot][i]);
        if (code == 0) break;
        setTextPosition(row, column);
        consoleWriteChar(code == '\t' ? ' ' : code);
        ++column;
    }
}

int16_t loadFileIndex(int16_t firstRow) {
    int16_t row = firstRow;
    int16_t progress = 0;
    int16_t dotOffset = FIRST_DOT_OFFSET;
    LastLineIndex = 0;
    LinePositions[0] = fileTell(ViewerFile);

    while (row - firstRow < static_cast<int16_t>(VIEWER_MAX_LINES) &&
           fileReadLine(ViewerFile, LineSlots[READ_SLOT], VIEWER_LINE_SIZE) != 0) {
        const int16_t n = static_cast<int16_t>(row - firstRow);
        if (row <= WINDOW_BOTTOM_ROW) {
            copySlot(n, READ_SLOT);
            drawViewerLine(row, WINDOW_COLUMN, n);
            ViewLine = n;
        }
        LastLineIndex = static_cast<uint16_t>(n);
        ++row;
        ++progress;
        if (n + 1 < static_cast<int16_t>(VIEWER_MAX_LINES)) LinePositions[n + 1] = fileTell(ViewerFile);

        if (progress == 1) drawText(NOTE_Y, NOTE_X, READING_FILE_NOTE, COLOUR_BLACK, NOTE_SCALE, NOTE_HEIGHT);
        if (progress == LINES_PER_DOT) {
            progress = PROGRESS_RESTART;
            drawText(NOTE_Y, static_cast<int16_t>(NOTE_X + dotOffset), PROGRESS_DOT, COLOUR_BLACK, NOTE_SCALE,
                     NOTE_HEIGHT);
            dotOffset = static_cast<int16_t>(dotOffset + DOT_STEP);
        }
    }

    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, NOTE_CLEAR_LEFT, NOTE_CLEAR_TOP, NOTE_CLEAR_RIGHT, NOTE_CLEAR_BOTTOM);
    return row;
}

// Reads the line that starts at the recorded position of line into slot, which
// then holds only that line.
static void fetchLine(int16_t line, int16_t slot) {
    clearSlot(slot);
    fileSeek(ViewerFile, LinePositions[line]);
    fileReadLine(ViewerFile, LineSlots[slot], VIEWER_LINE_SIZE);
}

void scrollDown() {
    const int16_t advance = LastScroll == SCROLL_UP ? WINDOW_ROWS : 1;
    ViewLine = static_cast<int16_t>(ViewLine + advance);
    if (static_cast<uint16_t>(ViewLine) > LastLineIndex) {
        warningBeep();
        ViewLine = static_cast<int16_t>(ViewLine - advance);
        return;
    }
    videoBiosCall(BIOS_SCROLL_UP, SCROLL_LINES, BLANK_ATTRIBUTE, 0, SCROLL_TOP, SCROLL_LEFT, SCROLL_BOTTOM,
                  SCROLL_RIGHT);
    for (int16_t k = 0; k <= WINDOW_ROWS - 2; ++k) copySlot(k, static_cast<int16_t>(k + 1));
    fetchLine(ViewLine, WINDOW_ROWS - 1);
    drawViewerLine(WINDOW_BOTTOM_ROW, WINDOW_COLUMN, WINDOW_ROWS - 1);
    LastScroll = SCROLL_DOWN;
}

void scrollUp() {
    if (LastScroll == SCROLL_NONE) {
        warningBeep();
        return;
    }
    if (LastScroll == SCROLL_UP && ViewLine != 0) {
        ViewLine = static_cast<int16_t>(ViewLine - 1);
    } else if (LastScroll == SCROLL_DOWN && ViewLine != WINDOW_ROWS - 1) {
        ViewLine = static_cast<int16_t>(ViewLine - WINDOW_ROWS);
    } else {
        warningBeep();
        return;
    }
    videoBiosCall(BIOS_SCROLL_DOWN, SCROLL_LINES, BLANK_ATTRIBUTE, 0, SCROLL_TOP, SCROLL_LEFT, SCROLL_BOTTOM,
                  SCROLL_RIGHT);
    for (int16_t k = WINDOW_ROWS - 1; k >= 1; --k) copySlot(k, static_cast<int16_t>(k - 1));
    fetchLine(ViewLine, 0);
    drawViewerLine(WINDOW_TOP_ROW, WINDOW_COLUMN, 0);
    LastScroll = SCROLL_UP;
}

// Clears the window and writes all 22 rows at the new pan position.
static void redrawWindow() {
    clearWorkArea(COLOUR_BLACK);
    for (int16_t k = 0; k < WINDOW_ROWS; ++k)
        drawViewerLine(static_cast<int16_t>(WINDOW_TOP_ROW + k), WINDOW_COLUMN, k);
}

void panLeft() {
    if (PanStart == PAN_FIRST_START) {
        warningBeep();
        return;
    }
    if (PanStart == PAN_LAST_START) {
        PanStart = PAN_MIDDLE_START;
        PanEnd = PAN_MIDDLE_END;
    } else {
        PanStart = PAN_FIRST_START;
        PanEnd = PAN_FIRST_END;
    }
    redrawWindow();
}

void panRight() {
    if (PanEnd == PAN_LAST_END) {
        warningBeep();
        return;
    }
    if (PanStart == PAN_FIRST_START) {
        PanStart = PAN_MIDDLE_START;
        PanEnd = PAN_MIDDLE_END;
    } else {
        PanStart = PAN_LAST_START;
        PanEnd = PAN_LAST_END;
    }
    redrawWindow();
}

static void drawButtonGlyph(const ViewerButton& button) {
    drawChar(button.glyphY, button.glyphX, button.glyph, COLOUR_BLACK, 1, button.glyphHeight);
}

static void drawViewerButtons(int16_t borderLeft, const ViewerButton* buttons, int16_t count) {
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_BORDER, borderLeft, BORDER_TOP, BORDER_RIGHT, BORDER_BOTTOM);
    for (int16_t b = 0; b < count; ++b) {
        drawBevelBox(buttons[b].x, BUTTON_TOP, BUTTON_SIZE, BUTTON_SIZE);
        drawButtonGlyph(buttons[b]);
    }
}

// A button held down: shown pressed flat, its step repeated while the button is down.
static void holdViewerButton(const ViewerButton& button) {
    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, button.x, BUTTON_TOP, static_cast<int16_t>(button.x + BUTTON_SIZE), BUTTON_BOTTOM);
    drawButtonGlyph(button);
    button.step();
    while (leftButtonDown() != 0) button.step();
    drawBevelBox(button.x, BUTTON_TOP, BUTTON_SIZE, BUTTON_SIZE);
    drawButtonGlyph(button);
}

// The viewing loop; scrolls says whether Up and Down are answered (files of more than 21 lines).
static void runViewerLoop(const ViewerButton* buttons, int16_t count, bool scrolls) {
    for (;;) {
        const MouseState mouse = pollStep(true);
        if (mouse.buttons & MOUSE_LEFT_DOWN) {
            if (inCloseBox(mouse.x, mouse.y)) {
                setColor(COLOUR_LIGHT_GREY);
                drawRectangle(GRAPH_FILL, CLOSE_BOX_LEFT, CLOSE_BOX_TOP, CLOSE_BOX_RIGHT, CLOSE_BOX_BOTTOM);
                waitButtonRelease();
                return;
            }
            const int16_t x = static_cast<int16_t>(mouse.x);
            const int16_t y = static_cast<int16_t>(mouse.y);
            const ViewerButton* hit = nullptr;
            if (y >= BUTTON_TOP && y <= BUTTON_BOTTOM) {
                for (int16_t b = 0; b < count; ++b)
                    if (x >= buttons[b].x && x <= buttons[b].x + BUTTON_SIZE) {
                        hit = &buttons[b];
                        break;
                    }
            }
            if (hit != nullptr)
                holdViewerButton(*hit);
            else
                waitButtonRelease();
        }

        // As in the menus, a scan code is not told apart from a plain character of the same value.
        if (keyWaiting() == 1) {
            switch (readKeyCode()) {
            case KEY_UP:
                if (scrolls) scrollUp();
                break;
            case KEY_DOWN:
                if (scrolls) scrollDown();
                break;
            case KEY_LEFT: panLeft(); break;
            case KEY_RIGHT: panRight(); break;
            case KEY_ESC: return;
            default: break;
            }
        }
    }
}

void viewFile(const char* name, const char* compressedName) {
    PanStart = PAN_FIRST_START;
    PanEnd = PAN_FIRST_END;
    LastScroll = SCROLL_NONE;

    const bool rootReadme = RootReadmeMode != 0;
    ViewerFile = fileOpenText(rootReadme ? RootReadmeName : name);
    if (ViewerFile < 0) {
        reportUnopenedFile(rootReadme ? RootReadmeCompressedName : compressedName,
                           rootReadme ? RootReadmeShownName : name, MissingFileLine2);
        return;
    }

    saveWorkArea();
    clearWorkArea(COLOUR_BLACK);
    for (int16_t k = 0; k < WINDOW_ROWS; ++k) clearSlot(k);

    const int16_t rows = loadFileIndex(WINDOW_TOP_ROW);
    drawText(NOTE_Y, NOTE_X, rootReadme ? ROOT_README_TITLE : name, COLOUR_BLACK, NOTE_SCALE, NOTE_HEIGHT);

    if (rows <= SHORT_FILE_LAST_ROW) {
        drawViewerButtons(SHORT_BORDER_LEFT, &ViewerButtons[PAN_BUTTONS_FIRST], PAN_BUTTONS);
        runViewerLoop(&ViewerButtons[PAN_BUTTONS_FIRST], PAN_BUTTONS, false);
    } else {
        drawViewerButtons(FULL_BORDER_LEFT, ViewerButtons, ALL_BUTTONS);
        runViewerLoop(ViewerButtons, ALL_BUTTONS, true);
    }

    fileClose(ViewerFile);
    ViewerFile = -1;
    drawBevelBox(CLOSE_BOX_LEFT, CLOSE_BOX_TOP, CLOSE_BOX_SIZE, CLOSE_BOX_SIZE);
    clearWorkArea(COLOUR_PANEL_BLUE);
    restoreWorkArea();
    drawLowerPanel();
}
