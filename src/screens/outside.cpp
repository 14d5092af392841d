// The two ways out of the graphics screen: the DOS shell, which runs the
// command interpreter and then sets the program up again as at start, and the
// SETMODE page, which hands over to the card's mode-switching program.
#include "card/card.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/main_screen.h"
#include "ui/palette.h"
#include "ui/session.h"
#include "ui/text.h"

constexpr uint8_t SET_MODE = 0x00;

constexpr char SHELL_NOTE_1[] = "Type EXIT to return to the\n";
constexpr char SHELL_NOTE_2[] = "TORV2 Drivers Utility...\n";
// The interpreter of the shell: fixed on drive C, COMSPEC is not consulted.
constexpr char SHELL_PATH[] = "c:\\command.com";
constexpr char SHELL_ARGUMENT_ZERO[] = "command";

// SETMODE.EXE, relative to the driver disk's root; its packed form follows the disk's
// convention for compressed files (the extension's first two letters after "_").
constexpr char SETMODE_PATH[] = "utility\\setmode.exe";
constexpr char SETMODE_COMPRESSED_PATH[] = "utility\\setmode._ex";
constexpr char SETMODE_ARGUMENT_ZERO[] = "setmode.exe";

constexpr char SETMODE_START_FAILED[] = "ERROR: SETMODE.EXE could not be started on this system.";

// The explanation page: the title, then the eight lines of text.
constexpr char SETMODE_TITLE[] = "THE SETMODE.EXE PROGRAM:";
struct PageLine {
    int16_t y;
    const char* text;
};
constexpr PageLine SETMODE_LINES[] = {
    {121, "At this point, SETMODE.EXE (mode switching program) can be run. If you"},
    {133, "choose to do so, you will exit the Drivers Utility permanently. To run"},
    {145, "SETMODE.EXE press the ENTER key now, or press the ESC key to abort this"},
    {157, "operation.  SETMODE may also be run independently. The program is"},
    {169, "located in the UTILITY directory. The program, when run independently,"},
    {181, "can be run with optional command line parameters. To view the available"},
    {193, "parameters, type   SETMODE ?   at the DOS prompt (from the UTILITY"},
    {205, "directory)."},
};

void runDosShell() {
    videoBiosCall(SET_MODE, TEXT_MODE, 0, 0, 0, 0, 0, 0);
    setTextPosition(1, 1);
    printStandardOutput("%s", SHELL_NOTE_1);
    printStandardOutput("%s", SHELL_NOTE_2);

    // Whether the interpreter ran or could not be started, the program comes back.
    spawnProgram(SHELL_PATH, SHELL_ARGUMENT_ZERO);

    setUpMainScreen();
}

// Reads keys until Enter (true) or Esc (false); every other code is ignored.
static bool waitForEnterOrEscape() {
    for (;;) {
        const uint16_t code = readKey();
        if (code == KEY_ESC) return false;
        if (code == KEY_ENTER) return true;
    }
}

// SETMODE.EXE has replaced the display by the text mode but could not be started:
// the graphics screen comes back as after the DOS shell, and the user is told.
static void reportSetmodeFailure() {
    setUpMainScreen();
    if (MousePresent) setPointerVisible(1);
    showOneLineMessage(SETMODE_START_FAILED);
}

void runSetmode() {
    if (MousePresent) setPointerVisible(0);

    if (checkSourceFile(SETMODE_PATH, SETMODE_COMPRESSED_PATH) == 0) {
        clearUpperWorkArea(COLOUR_PANEL_BLUE);
        drawText(WORK_TEXT_Y, WORK_TEXT_X, SETMODE_TITLE, COLOUR_YELLOW, 0, 14);
        for (const PageLine& line : SETMODE_LINES) drawText(line.y, WORK_TEXT_X, line.text, COLOUR_WHITE, 1, 14);

        if (waitForEnterOrEscape()) {
            videoBiosCall(SET_MODE, TEXT_MODE, 0, 0, 0, 0, 0, 0);
            execProgram(SETMODE_PATH, SETMODE_ARGUMENT_ZERO);
            // Only a failed start comes back here.
            reportSetmodeFailure();
        }
    }

    clearUpperWorkArea(COLOUR_PANEL_BLUE);
    if (MousePresent) {
        setPointerVisible(1);
        readMousePress();
    }
}
