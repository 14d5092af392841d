// The file viewer.
#pragma once
#include <cstdint>

constexpr int16_t VIEWER_SLOTS = 23;
constexpr int16_t VIEWER_LINE_SIZE = 100;
constexpr uint16_t VIEWER_MAX_LINES = 5000;

enum ScrollDirection : int16_t { SCROLL_NONE = 0, SCROLL_UP = 1, SCROLL_DOWN = 2 };

extern char LineSlots[VIEWER_SLOTS][VIEWER_LINE_SIZE];
extern int32_t LinePositions[VIEWER_MAX_LINES];
extern uint16_t LastLineIndex;
extern int16_t ViewLine;
extern ScrollDirection LastScroll;
extern int16_t PanStart;
extern int16_t PanEnd;
extern int16_t RootReadmeMode;

void viewFile(const char* name, const char* compressedName);
int16_t loadFileIndex(int16_t firstRow);
void drawViewerLine(int16_t row, int16_t column, int16_t slot);
void scrollUp();
void scrollDown();
void panLeft();
void panRight();

// The driver disk's root README: the name it is opened by, its compressed name, and the
// name the file message box shows. Read by the viewer and the driver lists.
extern const char RootReadmeName[];
extern const char RootReadmeCompressedName[];
extern const char RootReadmeShownName[];
