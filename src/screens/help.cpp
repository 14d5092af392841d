// The help page: the keyboard commands of the main level, the file viewer and
// the VIEW and COPY menus. Painted into the upper work area; returns at once.
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/text.h"

// One line of the page. The command lines keep their blanks, so that the
// columns start at character positions 0, 11, 26 and 38.
struct HelpLine {
    int16_t y;
    int16_t x;
    int16_t colour;
    int16_t scale;
    const char* text;
};
// Headings at the pages' text origin, the commands under them indented.
constexpr int16_t HEADING_X = WORK_TEXT_X;
constexpr int16_t COMMAND_X = WORK_TEXT_X + 10;
constexpr HelpLine HELP_LINES[] = {
    {WORK_TEXT_Y, HEADING_X, COLOUR_YELLOW, 0, "HELP/ALTERNATE KEYBOARD COMMANDS:"},
    {104, HEADING_X, COLOUR_LIGHT_CYAN, 1, "MAIN LEVEL:"},
    {121, COMMAND_X, COLOUR_WHITE, 1, "Alt-V      VIEW,          F1 key:     DIRECTORY"},
    {133, COMMAND_X, COLOUR_WHITE, 1, "Alt-C      COPY,          F2 key:     DISPLAY DATE/TIME"},
    {145, COMMAND_X, COLOUR_WHITE, 1, "Alt-H      HELP,          F3 key:     WARNING BEEP ON/OFF"},
    {157, COMMAND_X, COLOUR_WHITE, 1, "Alt-D      DOS SHELL      Alt-M:      RUN SETMODE.EXE"},
    {169, COMMAND_X, COLOUR_WHITE, 1, "Alt-S      VIDEO STATUS"},
    {181, COMMAND_X, COLOUR_WHITE, 1, "Esc Key    Exit to DOS"},
    {203, HEADING_X, COLOUR_LIGHT_CYAN, 1, "FILE READ MODE (README, ETC...):"},
    {220, COMMAND_X, COLOUR_WHITE, 1, "Up/Down Arrow keys:       Scroll up/down file"},
    {232, COMMAND_X, COLOUR_WHITE, 1, "Left/Right Arrow keys:    Pans side to side in file"},
    {244, COMMAND_X, COLOUR_WHITE, 1, "Esc Key:                  Terminate option"},
    {266, HEADING_X, COLOUR_LIGHT_CYAN, 1, "VIEW/COPY MENUS:"},
    {283, COMMAND_X, COLOUR_WHITE, 1, "Up/Down Arrow keys:       Selects Option"},
    {295, COMMAND_X, COLOUR_WHITE, 1, "Enter key:                Execute Option"},
    {307, COMMAND_X, COLOUR_WHITE, 1, "Esc key:                  Abort/Terminate Option"},
};

void showHelp() {
    clearUpperWorkArea(COLOUR_PANEL_BLUE);
    for (const HelpLine& line : HELP_LINES) drawText(line.y, line.x, line.text, line.colour, line.scale, 14);
}
