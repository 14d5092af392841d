// Program start, start-up checks, exit, the main screen and the main loop.
#pragma once
#include <cstdint>

// "TORV2 DRIVERS UTILITY " (ends in one blank) and "v.1.10".
extern const char ProgramTitle[];
extern const char ProgramVersion[];

// Program start: BeepEnabled, startUp, drawMainScreen, setMouseLimits, main loop.
[[noreturn]] void programMain();

void startUp();
void findCardRom();
void checkDisplayAdapter();
void setMouseLimits();
[[noreturn]] void exitProgram();

void drawMainScreen();
void drawTitle();
[[noreturn]] void mainLoop();
void toggleBeep();
