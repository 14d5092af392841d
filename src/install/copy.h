// The driver copy procedures.
#pragma once
#include <cstdint>

// checkSourceFile and reshowPointer, shared with the SETMODE launcher, are the screen
// toolkit's (ui/dialogs.h).
#include "ui/dialogs.h"

extern char CopyPathBuffer[66];

void drawPathPromptBox();
// Runs "literal + CopyPathBuffer" for each literal (a null pointer ends the list), with video
// addressing off. Stops at the first command that fails and reports it in a message box.
// 0 when every command succeeded.
int16_t runCopyCommands(const char* const* literals);

// One line of a copy procedure's explanation: text and colour (15 explanation, 14 warning).
struct CopyTextLine {
    const char* text;
    int16_t colour;
};
// What tells one copy procedure from another. Lists end with a null text.
struct CopyProcedure {
    int16_t afterPicker;    // 1: clears the picker first and the explanation after the prompt
    CopyTextLine lines[7];  // explanation and warning lines from y 72 down
    const char* prompt;
    const char* sources[5];   // checked in order before anything is copied
    const char* commands[5];  // command literals, each followed by the typed path
    const char* success1;
    const char* success2;
};
// The steps every copy procedure runs, with the values of one procedure.
void runCopyProcedure(const CopyProcedure* procedure);

void copyWordDriver();
void copyWordPerfectDrivers(int16_t version);
void copyLotusDrivers(int16_t version);
void copyWordStarFiles();
void copyGemDriver(int16_t resolution);
void copyVenturaDrivers();
void pickWordPerfectVersion();
void pickLotusVersion();
void pickGemOrVentura();
void pickGemResolution();
