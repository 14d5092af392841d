// The available and compatible driver lists that the root README carries at its
// head, each between a start-marker line (first byte AEh) and an end-marker line
// (first byte AFh), drawn in white on the upper work area.
#include "viewer/driver_list.h"

#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/text.h"
#include "viewer/viewer.h"

constexpr char NO_DRIVER_INFO_LINE1[] = "ERROR: Unable to find Available & Compatible Driver info.";
constexpr char NO_DRIVER_INFO_LINE2[] = "       in the file README.  Unable to display.";

constexpr uint8_t START_MARKER = 0xAE;  // the character «
constexpr uint8_t END_MARKER = 0xAF;    // the character »
// Both blocks must lie in the first 23 lines: slots 0 to 22.
constexpr int16_t HEAD_LINES = 23;

constexpr int16_t LIST_LINE_PITCH = 12;
constexpr int16_t LIST_SCALE = 1;
constexpr int16_t LIST_HEIGHT = 14;
// Characters that fit from WORK_TEXT_X (31) to the work area's right edge at x 617.
constexpr int16_t LIST_MAX_CHARACTERS = 73;

static uint8_t firstByte(int16_t slot) { return static_cast<uint8_t>(LineSlots[slot][0]); }

// Draws one list line, cut at the work area's right edge.
static void drawListLine(int16_t y, int16_t slot) {
    char shown[LIST_MAX_CHARACTERS + 1];
    int16_t i = 0;
    for (; i < LIST_MAX_CHARACTERS && LineSlots[slot][i] != 0; ++i) shown[i] = LineSlots[slot][i];
    shown[i] = 0;
    drawText(y, WORK_TEXT_X, shown, COLOUR_WHITE, LIST_SCALE, LIST_HEIGHT);
}

void showDriverList(int16_t which) {
    const int16_t file = fileOpenText(RootReadmeName);
    if (file < 0) {
        reportUnopenedFile(RootReadmeCompressedName, RootReadmeShownName, MissingFileLine2);
        RootReadmeMode = 0;
        return;
    }

    LastLineIndex = 0;
    for (int16_t n = 0; n < HEAD_LINES; ++n) {
        for (int16_t i = 0; i < VIEWER_LINE_SIZE; ++i) LineSlots[n][i] = 0;
        if (fileReadLine(file, LineSlots[n], VIEWER_LINE_SIZE) == 0) break;
        LastLineIndex = static_cast<uint16_t>(n);
    }
    fileClose(file);

    clearUpperWorkArea(COLOUR_PANEL_BLUE);

    // A start marker counts only on lines 0 to LastLineIndex - 1.
    int16_t start = -1;
    int16_t markersSeen = 0;
    for (int16_t n = 0; n < static_cast<int16_t>(LastLineIndex); ++n) {
        if (firstByte(n) != START_MARKER) continue;
        if (markersSeen == which) {
            start = n;
            break;
        }
        ++markersSeen;
    }

    if (start < 0) {
        showMessage(NO_DRIVER_INFO_LINE1, NO_DRIVER_INFO_LINE2, MESSAGE_ROW1_Y, MESSAGE_X, MESSAGE_ROW2_Y, MESSAGE_X);
    } else {
        // A block without its end marker is listed up to the last line read.
        int16_t y = WORK_TEXT_Y;
        for (int16_t n = static_cast<int16_t>(start + 1);
             n <= static_cast<int16_t>(LastLineIndex) && firstByte(n) != END_MARKER; ++n) {
            drawListLine(y, n);
            y = static_cast<int16_t>(y + LIST_LINE_PITCH);
        }
    }

    RootReadmeMode = 0;
}
