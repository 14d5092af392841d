// The start-up that the program runs at its start and again whenever it comes back from
// the command interpreter: the checks of the card and the display, the graphics mode with
// the screen dark, the mouse and the font pointers; and the mouse's range.
#include "card/card.h"
#include "card/mouse.h"
#include "platform/services.h"
#include "ui/main_screen.h"
#include "ui/session.h"

const char ProgramTitle[] = "TORV2 DRIVERS UTILITY ";
const char ProgramVersion[] = "v.1.10";

namespace {

constexpr char CARD_SIGNATURE[] = "TORV2";
constexpr uint16_t SIGNATURE_LENGTH = 5;
constexpr uint16_t LAST_SIGNATURE_OFFSET = 256;
constexpr uint16_t ROM_SEGMENTS[2] = {0xC000, 0xE000};

constexpr uint8_t CGA_DISPLAY_87 = 0x62;
constexpr uint8_t MONO_DISPLAY_87 = 0x68;
constexpr uint8_t COLOUR_DISPLAY_89 = 0x10;

// A refusal at start-up ends with this status, so that a caller can tell it from a normal exit.
constexpr int16_t ABORT_STATUS = 1;

void writeBell() {
    InRegisters.h.ah = 0x06;
    InRegisters.h.dl = 0x07;
    interruptCall(0x21, &InRegisters, &OutRegisters, &SegmentRecord);
}

bool signatureAt(uint16_t segment, uint16_t offset) {
    for (uint16_t k = 0; k < SIGNATURE_LENGTH; ++k) {
        if (peekByte(segment, static_cast<uint16_t>(offset + k)) != static_cast<uint8_t>(CARD_SIGNATURE[k]))
            return false;
    }
    return true;
}

}  // namespace

void switchScreen(uint8_t al) {
    InRegisters.h.ah = 0x12;
    InRegisters.h.al = al;
    InRegisters.h.bl = 0x36;
    interruptCall(0x10, &InRegisters, &OutRegisters, &SegmentRecord);
}

void setColourTextMode() {
    InRegisters.x.ax = 0x0003;
    interruptCall(0x10, &InRegisters, &OutRegisters, &SegmentRecord);
}

void startUp() {
    findCardRom();
    checkDisplayAdapter();
    readVideoMemorySize();
    setVideoMode(GRAPHICS_MODE);
    switchScreen(SCREEN_OFF);  // the main screen is drawn in the dark
    MousePresent = mouseCall(MOUSE_RESET) != 0 ? 1 : 0;
    loadFontPointers();
}

void findCardRom() {
    for (uint16_t segment : ROM_SEGMENTS) {
        for (uint16_t i = 0; i <= LAST_SIGNATURE_OFFSET; ++i) {
            if (signatureAt(segment, i)) return;
        }
    }
    setColourTextMode();
    setTextPosition(1, 1);
    printStandardOutput("Aborting %s %s", ProgramTitle, ProgramVersion);
    setTextPosition(2, 1);
    printStandardOutput("TORV2 not found!\n");
    writeBell();
    exitWithStatus(ABORT_STATUS);
}

void checkDisplayAdapter() {
    uint16_t a = peekByte(0x0000, 0x0487);
    uint16_t b = peekByte(0x0000, 0x0489);
    if (a == CGA_DISPLAY_87 && b == COLOUR_DISPLAY_89) {
        printStandardOutput("\n\nAborting %s %s\n", ProgramTitle, ProgramVersion);
        printStandardOutput("The drivers utility can not be run with a CGA card in the system!\n");
        writeBell();
        exitWithStatus(ABORT_STATUS);
    } else if (a == MONO_DISPLAY_87 && b == COLOUR_DISPLAY_89) {
        printStandardOutput("\n\nAborting %s %s\n", ProgramTitle, ProgramVersion);
        printStandardOutput("The drivers utility can not be run on a monochrome card!\n");
        printStandardOutput("Type MODE CO80 at the DOS prompt and retry.\n");
        writeBell();
        exitWithStatus(ABORT_STATUS);
    }
}

// The main panel, (10,9)-(623,444).
void setMouseLimits() {
    mouseCall(MOUSE_HORIZONTAL_RANGE, 0, 10, 623);
    mouseCall(MOUSE_VERTICAL_RANGE, 0, 9, 444);
}
