// Message boxes and text entry.
#pragma once
#include <cstdint>

enum EntryResult : int16_t {
    ENTRY_TYPED = 0,
    ENTRY_ESCAPED = 1,
    ENTRY_EMPTY = 2,
};

// Where the callers place the lines of a message box, all from x 92: three lines (a file
// message: the FILE line first) at y 226, 240 and 254, two lines at 226 and 240, and a
// one-line error at 238 with a single blank, or a short second line, at 248.
constexpr int16_t MESSAGE_X = 92;
constexpr int16_t MESSAGE_ROW1_Y = 226;
constexpr int16_t MESSAGE_ROW2_Y = 240;
constexpr int16_t MESSAGE_ROW3_Y = 254;
constexpr int16_t ERROR_LINE_Y = 238;
constexpr int16_t ERROR_SECOND_LINE_Y = 248;

// The single blank of a one-line error's second line.
extern const char BlankMessageLine[];
// The error line of a typed path that cannot be made current (directory listing, copy).
extern const char PathNotFoundLine[];

// The file message box's texts: the compressed-file lines, and the missing-file first line
// with the viewer's second line and the copy procedures' (their checkSourceFile) second line.
extern const char CompressedFileLine1[];
extern const char CompressedFileLine2[];
extern const char MissingFileLine1[];
extern const char MissingFileLine2[];
extern const char MissingSourceLine2[];

void showMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2);
void showFileMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2,
                     const char* fileName, int16_t yF, int16_t xF);
// showMessage with text at ERROR_LINE_Y and the blank line under it, both from MESSAGE_X.
void showOneLineMessage(const char* text);
// 1 when name opens for reading (it is closed again), else 0; a null or empty name is not tried.
int16_t fileOpens(const char* name);
// The "missing or compressed file" box: the file message box with shownName on its FILE
// line, the compressed-file texts when compressed is 1, else the missing-file texts with
// missingLine2 as their second line. Returns when the user has closed it.
void showUnopenedFile(int16_t compressed, const char* shownName, const char* missingLine2);
// After a failed open: the box for shownName, compressed when compressedName opens.
void reportUnopenedFile(const char* compressedName, const char* shownName, const char* missingLine2);
// 0 when path opens for reading (it is closed again, the pointer not touched); else
// reshowPointer, the file message box for path, and 1.
int16_t checkSourceFile(const char* path, const char* compressedPath);
// If MousePresent, the pointer shown; then the left button's press report read and thrown
// away, so that a click made while it was hidden is not taken afterwards.
void reshowPointer();
EntryResult enterText(int16_t y, int16_t x, int16_t size, int16_t start, int16_t clearCell, int16_t reserved,
                      char* buffer);
// The prompt layout the callers share: openMessageBox, the black field in its red border.
void drawPromptField();
// In that layout: the prompt text at (53,224), 14-high, and the entry that every caller runs,
// enterText(ENTRY_Y, ENTRY_X, ENTRY_SIZE, 1, 1, 0, buffer) into a 66-byte buffer.
constexpr int16_t PROMPT_Y = 224;
constexpr int16_t PROMPT_X = 53;
constexpr int16_t ENTRY_Y = 244;
constexpr int16_t ENTRY_X = 56;
constexpr int16_t ENTRY_SIZE = 66;
