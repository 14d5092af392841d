// The program's top: its start, the main loop and the exit. The start-up and the main screen
// that it sets up come from the screen toolkit (ui/main_screen.h).
#pragma once
#include <cstdint>

#include "ui/main_screen.h"

// Program start: BeepEnabled, setUpMainScreen (startUp, drawMainScreen, setMouseLimits), main loop.
[[noreturn]] void programMain();
[[noreturn]] void exitProgram();

[[noreturn]] void mainLoop();
void toggleBeep();
