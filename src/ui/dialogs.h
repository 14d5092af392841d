// Message boxes and text entry.
#pragma once
#include <cstdint>

enum EntryResult : int16_t {
    ENTRY_TYPED = 0,
    ENTRY_ESCAPED = 1,
    ENTRY_EMPTY = 2,
};

void showMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2);
void showFileMessage(const char* text1, const char* text2, int16_t y1, int16_t x1, int16_t y2, int16_t x2,
                     const char* fileName, int16_t yF, int16_t xF);
EntryResult enterText(int16_t y, int16_t x, int16_t size, int16_t start, int16_t clearCell, int16_t reserved,
                      char* buffer);
// The prompt layout the callers share: openMessageBox, the black field in its red border.
void drawPromptField();
