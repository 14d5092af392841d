// The help page: the keyboard commands of the main level, the file viewer and
// the VIEW and COPY menus. Painted into the upper work area; returns at once.
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/text.h"

constexpr int16_t WORK_GREEN = 2;

// One line of the page. The command lines keep their blanks, so that the
// columns start at character positions 0, 11, 26 and 38.
struct HelpLine {
    int16_t y;
    int16_t x;
    int16_t colour;
    int16_t scale;
    const char* text;
};
constexpr HelpLine HELP_LINES[] = {
    {72, 31, 14, 0, "HELP/ALTERNATE KEYBOARD COMMANDS:"},
    {104, 31, 11, 1, "MAIN LEVEL:"},
    {121, 41, 15, 1, "Alt-V      VIEW,          F1 key:     DIRECTORY"},
    {133, 41, 15, 1, "Alt-C      COPY,          F2 key:     DISPLAY DATE/TIME"},
    {145, 41, 15, 1, "Alt-H      HELP,          F3 key:     WARNING BEEP ON/OFF"},
    {157, 41, 15, 1, "Alt-D      DOS SHELL      Alt-M:      RUN SETMODE.EXE"},
    {169, 41, 15, 1, "Alt-S      VIDEO STATUS"},
    {181, 41, 15, 1, "Esc Key    Exit to DOS"},
    {203, 31, 11, 1, "FILE READ MODE (README, ETC...):"},
    {220, 41, 15, 1, "Up/Down Arrow keys:       Scroll up/down file"},
    {232, 41, 15, 1, "Left/Right Arrow keys:    Pans side to side in file"},
    {244, 41, 15, 1, "Esc Key:                  Terminate option"},
    {266, 31, 11, 1, "VIEW/COPY MENUS:"},
    {283, 41, 15, 1, "Up/Down Arrow keys:       Selects Option"},
    {295, 41, 15, 1, "Enter key:                Execute Option"},
    {307, 41, 15, 1, "Esc key:                  Abort/Terminate Option"},
};

void showHelp() {
    clearUpperWorkArea(WORK_GREEN);
    for (const HelpLine& line : HELP_LINES) drawText(line.y, line.x, line.text, line.colour, line.scale, 14);
}
