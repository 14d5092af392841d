// The main screen and the start-up that comes before it, at the program's start and on every
// return from the command interpreter (the DOS shell, PRINT FILE, a SETMODE that could not
// start): the one way the program sets its screen up.
#pragma once
#include <cstdint>

// "TORV2 DRIVERS UTILITY " (ends in one blank) and "v.1.10".
extern const char ProgramTitle[];
extern const char ProgramVersion[];

// startUp, drawMainScreen and setMouseLimits, in this order: the program as after its start.
void setUpMainScreen();

void startUp();
void findCardRom();
void checkDisplayAdapter();
void setMouseLimits();
void setColourTextMode();

void drawMainScreen();
void drawTitle();

// Video BIOS 12h, BL = 36h: the screen's refresh off (the screen dark) or on.
constexpr uint8_t SCREEN_OFF = 0x01;
constexpr uint8_t SCREEN_ON = 0x00;
void switchScreen(uint8_t al);
