// The table of supported applications, the dispatch of a chosen row for VIEW and COPY,
// the two README pickers, and the two-button picker loop that every picker runs.
#include "install/app_table.h"

#include <cstring>

#include "install/copy.h"
#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/palette.h"
#include "ui/text.h"
#include "viewer/viewer.h"

// The thirteen applications, constant. Column 1: the menu labels in list order, read by
// the application list and drawn as the COPY label. Column 2: each application's directory
// on the driver disk, read by the VIEW dispatch of the plain README rows.
const char* const ApplicationTable[2][APPLICATION_COUNT + 1] = {
    {
        "MICROSOFT WINDOWS",
        "AUTOCAD/AUTOSHADE",
        "GEM/VENTURA",
        "FRAMEWORK",
        "MICROSOFT WORD",
        "WORDPERFECT",
        "LOTUS",
        "WORDSTAR",
        "OS2",
        "P-CAD (future)",
        "VERSACAD (future)",
        "GENERIC CAD (future)",
        "UNIX/XENIX (future)",
        nullptr,
    },
    {
        "WINDOWS",
        "ACAD386",
        "GEMVP",
        "FRAMEWK",
        "WORD50",
        "WP",
        "LOTUS",
        "WORDSTAR",
        "OS2",
        "PCAD",
        "VCAD",
        "GCAD",
        "UNIX",
        nullptr,
    },
};

namespace {

constexpr int16_t ROW_WINDOWS = 0;
constexpr int16_t ROW_AUTOCAD = 1;
constexpr int16_t ROW_GEM_VENTURA = 2;
constexpr int16_t ROW_FRAMEWORK = 3;
constexpr int16_t ROW_WORD = 4;
constexpr int16_t ROW_WORDPERFECT = 5;
constexpr int16_t ROW_LOTUS = 6;
constexpr int16_t ROW_WORDSTAR = 7;
constexpr int16_t ROW_OS2 = 8;
constexpr int16_t ROW_FIRST_FUTURE = 9;
constexpr int16_t ROW_LAST_FUTURE = 12;

constexpr int16_t NAME_SIZE = 80;
constexpr char README_SUFFIX[] = "\\README";
constexpr char COMPRESSED_README_SUFFIX[] = "\\README._";
constexpr char ROOT_README[] = "readme";

// The COPY label: on the menu bar right of the COPY tab.
constexpr int16_t COPY_LABEL_Y = 44;
constexpr int16_t COPY_LABEL_X = 97;

constexpr char NOT_AVAILABLE_LINE1[] = "The driver you've selected is not available at this time.";
constexpr char NOT_AVAILABLE_LINE2[] = "It will be included in a future update of the driver disk.";
constexpr int16_t NOT_AVAILABLE_Y1 = 231;
constexpr int16_t NOT_AVAILABLE_Y2 = 245;
constexpr int16_t NOT_AVAILABLE_X = 104;

// The "Unable to copy..." texts, four rows of at most four lines.
constexpr const char* UNABLE_WINDOWS[4] = {
    "Unable to copy...  The Windows setup program will prompt",
    "you for and copy the driver you want to install.  Please",
    "review the Windows README for information regarding",
    "driver installation.",
};
constexpr const char* UNABLE_AUTOCAD[4] = {
    "Unable to copy...  You must use the Install program for ACAD386 or",
    "ACADDLD, located in their respective directories (on the driver's",
    "disk).  Please review the README's for information regarding",
    "driver installation for ACAD386 or ACADDLD.",
};
constexpr const char* UNABLE_FRAMEWORK[4] = {
    "Unable to copy...  The Framework II or III setup programs will",
    "prompt you for and copy the driver you want to install.",
    "Please review the Framework README for information regarding",
    "driver installation.",
};
constexpr const char* UNABLE_OS2[4] = {
    "Unable to copy...  Please review the OS2 README for information ",
    "regarding OS2 installation.",
    nullptr,
    nullptr,
};

// The pickers' two buttons stand at the places of the COPY and HELP buttons.
constexpr ScreenButton PICKER_BUTTON1 = COPY_BUTTON;
constexpr ScreenButton PICKER_BUTTON2 = HELP_BUTTON;
constexpr int16_t CAPTION_Y = 45;
constexpr int16_t CAPTION_HEIGHT = 16;

void drawCaption(const CaptionPart* parts) {
    for (int i = 0; i < 3 && parts[i].text != nullptr; ++i)
        drawText(CAPTION_Y, parts[i].x, parts[i].text, parts[i].colour, 1, CAPTION_HEIGHT);
}

// Builds "directory\README" and "directory\README._" and shows the README.
void viewDirectoryReadme(int16_t row) {
    char name[NAME_SIZE]{};
    char compressedName[NAME_SIZE]{};
    std::strcpy(name, ApplicationTable[APPLICATION_DIRECTORY][row]);
    std::strcat(name, README_SUFFIX);
    std::strcpy(compressedName, ApplicationTable[APPLICATION_DIRECTORY][row]);
    std::strcat(compressedName, COMPRESSED_README_SUFFIX);
    viewFile(name, compressedName);
}

// A README picker's action: removes the picker and shows the chosen README.
void viewPickedReadme(const char* chosenName, const char* chosenCompressed) {
    char name[NAME_SIZE]{};
    char compressedName[NAME_SIZE]{};
    std::strcpy(name, chosenName);
    std::strcpy(compressedName, chosenCompressed);
    setColor(COLOUR_LIGHT_GREY);
    drawRectangle(GRAPH_FILL, PICKER_FRAME_LEFT, PICKER_FRAME_TOP, PICKER_FRAME_RIGHT, PICKER_FRAME_BOTTOM);
    viewFile(name, compressedName);
}

void viewAcad386Readme() { viewPickedReadme("ACAD386\\README", "ACAD386\\README._"); }
void viewAcadDldReadme() { viewPickedReadme("ACADDLD\\README", "ACADDLD\\README._"); }
void viewLotus2xReadme() { viewPickedReadme("LOTUS2X\\README", "LOTUS2X\\README._"); }
void viewLotus30Readme() { viewPickedReadme("LOTUS30\\README", "LOTUS30\\README._"); }

constexpr ChoicePicker ACAD_README_PICKER = {
    {{"A", 125, COLOUR_RED}, {"CAD386", 133, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"ACAD", 207, COLOUR_BLACK}, {"D", 239, COLOUR_RED}, {"LD", 247, COLOUR_BLACK}},
    KEY_ALT_A,
    KEY_ALT_D,
    viewAcad386Readme,
    viewAcadDldReadme,
};

constexpr ChoicePicker LOTUS_README_PICKER = {
    {{"2", 141, COLOUR_RED}, {".X", 149, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"3", 223, COLOUR_RED}, {".0", 231, COLOUR_BLACK}, {nullptr, 0, 0}},
    KEY_ALT_2,
    KEY_ALT_3,
    viewLotus2xReadme,
    viewLotus30Readme,
};

void dispatchView(int16_t row) {
    RootReadmeMode = 0;
    if (row == ROW_AUTOCAD) {
        pickAcadReadme();
    } else if (row == ROW_LOTUS) {
        pickLotusReadme();
    } else if (row == ROW_FRAMEWORK) {
        char name[NAME_SIZE]{};
        RootReadmeMode = 1;
        std::strcpy(name, ROOT_README);
        viewFile(name, name);
        RootReadmeMode = 0;
    } else if (row >= ROW_FIRST_FUTURE && row <= ROW_LAST_FUTURE) {
        showNotAvailable();
    } else if (row >= ROW_WINDOWS && row <= ROW_OS2) {
        viewDirectoryReadme(row);
    }
}

void dispatchCopy(int16_t row) {
    if (row < ROW_WINDOWS || row > ROW_LAST_FUTURE) return;
    if (row != ROW_GEM_VENTURA && row != ROW_WORDPERFECT && row != ROW_LOTUS && row != ROW_WORDSTAR)
        drawText(COPY_LABEL_Y, COPY_LABEL_X, ApplicationTable[APPLICATION_LABEL][row], COLOUR_BLACK, 1, 16);
    switch (row) {
    case ROW_WINDOWS:
    case ROW_AUTOCAD:
    case ROW_FRAMEWORK:
    case ROW_OS2: showUnableToCopy(row); break;
    case ROW_GEM_VENTURA: pickGemOrVentura(); break;
    case ROW_WORD: copyWordDriver(); break;
    case ROW_WORDPERFECT: pickWordPerfectVersion(); break;
    case ROW_LOTUS: pickLotusVersion(); break;
    case ROW_WORDSTAR: copyWordStarFiles(); break;
    default: showNotAvailable(); break;
    }
}

}  // namespace

void dispatchApplication(int16_t mode, int16_t row) {
    if (mode == MODE_VIEW)
        dispatchView(row);
    else if (mode == MODE_COPY)
        dispatchCopy(row);
}

void pickAcadReadme() { runChoicePicker(&ACAD_README_PICKER); }

void pickLotusReadme() { runChoicePicker(&LOTUS_README_PICKER); }

void showNotAvailable() {
    showMessage(NOT_AVAILABLE_LINE1, NOT_AVAILABLE_LINE2, NOT_AVAILABLE_Y1, NOT_AVAILABLE_X, NOT_AVAILABLE_Y2,
                NOT_AVAILABLE_X);
}

void showUnableToCopy(int16_t row) {
    const char* const* lines = nullptr;
    switch (row) {
    case ROW_WINDOWS: lines = UNABLE_WINDOWS; break;
    case ROW_AUTOCAD: lines = UNABLE_AUTOCAD; break;
    case ROW_FRAMEWORK: lines = UNABLE_FRAMEWORK; break;
    case ROW_OS2: lines = UNABLE_OS2; break;
    default: return;
    }
    clearUpperWorkArea(COLOUR_PANEL_BLUE);
    for (int16_t i = 0; i < 4 && lines[i] != nullptr; ++i)
        drawText(WORK_TEXT_Y + WORK_LINE_STEP * i, WORK_TEXT_X, lines[i], COLOUR_WHITE, 1, 16);
}

void runChoicePicker(const ChoicePicker* picker) {
    drawButtonBox(PICKER_BUTTON1);
    drawButtonBox(PICKER_BUTTON2);
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_BORDER, PICKER_FRAME_LEFT, PICKER_FRAME_TOP, PICKER_FRAME_RIGHT, PICKER_FRAME_BOTTOM);
    drawCaption(picker->button1);
    drawCaption(picker->button2);
    for (;;) {
        const MouseState mouse = pollStep(true);
        if (closeBoxPressed(mouse)) return;
        if (mouse.buttons & MOUSE_LEFT_DOWN) {
            if (inButton(PICKER_BUTTON1, mouse.x, mouse.y)) {
                waitButtonRelease();
                picker->action1();
                return;
            }
            if (inButton(PICKER_BUTTON2, mouse.x, mouse.y)) {
                waitButtonRelease();
                picker->action2();
                return;
            }
            waitButtonRelease();
        }
        // A space is never taken for the scan code of Alt+D.
        if (keyWaiting()) {
            const uint16_t code = readKeyCodeSpaceIgnored();
            if (code == KEY_ESC) return;
            if (code == picker->key1) {
                picker->action1();
                return;
            }
            if (code == picker->key2) {
                picker->action2();
                return;
            }
        }
    }
}
