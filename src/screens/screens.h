// The information screens and the outside programs.
#pragma once
#include <cstdint>

void showVideoStatus();
void showHelp();

extern char DirectoryPathBuffer[66];
void showDirectory();

void showDateTime();
void drawTextOpaque(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height);
void drawCharOpaque(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height);

void runDosShell();
// Comes back only when the file check fails, Esc is pressed or SETMODE cannot be started; a
// successful start replaces this program.
void runSetmode();
