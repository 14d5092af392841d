// The lower band of the main screen: EXIT, DOS SHELL, SETMODE and VIDEO STATUS
// buttons on the left, the SYSTEM STATUS panel on the right.
#include "ui/lower_panel.h"

#include "platform/services.h"
#include "ui/boxes.h"
#include "ui/palette.h"
#include "ui/text.h"

// 1 once collectSystemStatus has run; set by drawLowerPanel on its first call, never reset.
int16_t StatusComputed = 0;

// The SYSTEM STATUS texts in panel order (base memory, extended memory, EMM driver,
// EMS memory, coprocessor), written by collectSystemStatus once per run.
char StatusTexts[5][14] = {};

enum StatusLine { STATUS_BASE, STATUS_EXTENDED, STATUS_EMM, STATUS_EMS, STATUS_FPU, STATUS_LINES };

constexpr const char* STATUS_LABELS[STATUS_LINES] = {
    "Base Memory (KB):", "Extended Memory (KB):", "EMM Driver:", "EMS Memory (KB):", "Coprocessor:",
};
constexpr int16_t STATUS_ROWS[STATUS_LINES] = {369, 383, 397, 411, 425};
constexpr int16_t STATUS_LABEL_X = 323;
constexpr int16_t STATUS_TEXT_X = 503;

constexpr char SYSTEM_STATUS_TITLE[] = "SYSTEM STATUS";
constexpr char INSTALLED[] = "Installed";
constexpr char NOT_INSTALLED[] = "Not Installed";
constexpr char EMS_NOT_AVAILABLE[] = "NA";
constexpr char EMS_EMM_ERROR[] = "NA, EMM Error";
constexpr char EMS_EMS_ERROR[] = "NA, EMS Error";
constexpr char EMS_EMM_BUSY[] = "NA, EMM Busy";

// The expanded-memory manager's device name, at offset 000Ah of its segment.
constexpr char EMM_DEVICE_NAME[] = "EMMXXXX0";
constexpr uint16_t EMM_NAME_OFFSET = 0x000A;

// Base memory sizes the BIOS reports one kilobyte short.
constexpr uint16_t SHORT_BASE_SIZES[] = {63, 127, 255, 383, 511, 639};

static void copyText(char* target, const char* source) {
    int i = 0;
    for (; source[i] != '\0' && i < 13; ++i) target[i] = source[i];
    target[i] = '\0';
}

// An unsigned decimal number as text.
static void formatUnsigned(char* target, uint32_t value) {
    char digits[11];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    int i = 0;
    while (n > 0) target[i++] = digits[--n];
    target[i] = '\0';
}

static void drawExitButton() {
    drawButtonBox(EXIT_BUTTON);
    setColor(COLOUR_BLACK);
    moveTo(47, 369);
    lineTo(75, 369);
    lineTo(75, 413);
    lineTo(63, 413);
    lineTo(63, 423);
    lineTo(47, 413);
    lineTo(47, 369);
    lineTo(63, 377);
    lineTo(63, 413);
    floodFill(70, 395, COLOUR_BLACK);
    setColor(COLOUR_WHITE);
    moveTo(48, 370);
    lineTo(61, 378);
    lineTo(61, 421);
    drawText(425, 47, "EXIT", COLOUR_BLACK, 1, 8);
}

static void drawDosShellButton() {
    drawButtonBox(DOS_SHELL_BUTTON);
    setColor(COLOUR_BLUE);
    drawRectangle(GRAPH_FILL, 143, 370, 173, 400);
    drawText(382, 147, "DOS", COLOUR_WHITE, 1, 8);
    setColor(COLOUR_CYAN);
    drawRectangle(GRAPH_FILL, 128, 375, 158, 405);
    drawText(387, 132, "DOS", COLOUR_WHITE, 1, 8);
    setColor(COLOUR_RED);
    drawRectangle(GRAPH_FILL, 113, 380, 143, 410);
    drawText(392, 117, "DOS", COLOUR_WHITE, 1, 8);
    drawText(416, 133, "D", COLOUR_RED, 1, 8);
    drawText(416, 141, "OS", COLOUR_BLACK, 1, 8);
    drawText(425, 125, "SHELL", COLOUR_BLACK, 1, 8);
}

static void drawSetmodeButton() {
    drawButtonBox(SETMODE_BUTTON);
    constexpr const char* LETTERS[] = {"S", "E", "T", "M", "O", "D", "E"};
    constexpr int HOT_LETTER = 3;
    for (int i = 0; i < 7; ++i)
        drawText(static_cast<int16_t>(364 + 10 * i), 197, LETTERS[i], i == HOT_LETTER ? COLOUR_RED : COLOUR_BLACK, 1,
                 8);
}

static void drawVideoStatusButton() {
    drawButtonBox(VIDEO_STATUS_BUTTON);

    // The monitor's outline, stand and dark screen.
    setColor(COLOUR_BLACK);
    moveTo(230, 373);
    lineTo(233, 370);
    lineTo(283, 370);
    lineTo(286, 373);
    lineTo(286, 407);
    lineTo(283, 410);
    lineTo(233, 410);
    lineTo(230, 407);
    lineTo(230, 373);
    moveTo(245, 410);
    lineTo(241, 414);
    moveTo(271, 410);
    lineTo(275, 414);
    drawRectangle(GRAPH_BORDER, 241, 414, 275, 416);
    drawRectangle(GRAPH_FILL, 237, 377, 279, 403);

    // The beige casing and foot.
    setColor(COLOUR_BEIGE);
    moveTo(242, 415);
    lineTo(274, 415);
    moveTo(231, 374);
    lineTo(234, 371);
    lineTo(282, 371);
    lineTo(285, 374);
    lineTo(285, 406);
    lineTo(282, 409);
    lineTo(234, 409);
    lineTo(231, 406);
    lineTo(231, 374);
    drawRectangle(GRAPH_BORDER, 236, 376, 280, 404);
    floodFill(234, 385, COLOUR_BEIGE);
    moveTo(246, 411);
    lineTo(243, 413);
    lineTo(273, 413);
    lineTo(270, 411);
    lineTo(246, 411);
    floodFill(250, 412, COLOUR_BEIGE);

    // The screen's bevel.
    setColor(COLOUR_WHITE);
    moveTo(239, 402);
    lineTo(277, 402);
    moveTo(278, 401);
    lineTo(278, 379);
    setColor(COLOUR_LIGHT_GREY);
    moveTo(238, 401);
    lineTo(238, 379);
    moveTo(240, 378);
    lineTo(276, 378);

    drawText(418, 240, "VIDEO", COLOUR_BLACK, 1, 8);
    drawText(426, 236, "S", COLOUR_RED, 1, 8);
    drawText(426, 244, "TATUS", COLOUR_BLACK, 1, 8);
}

void drawLowerPanel() {
    setColor(COLOUR_WHITE);
    moveTo(16, 350);
    lineTo(617, 350);
    setColor(COLOUR_CYAN);
    drawRectangle(GRAPH_FILL, 15, 351, 618, 439);
    setColor(COLOUR_WHITE);
    moveTo(311, 350);
    lineTo(311, 443);

    drawExitButton();
    drawDosShellButton();
    drawSetmodeButton();
    drawVideoStatusButton();

    drawText(353, 415, SYSTEM_STATUS_TITLE, COLOUR_WHITE, 1, 16);
    for (int i = 0; i < STATUS_LINES; ++i)
        drawText(STATUS_ROWS[i], STATUS_LABEL_X, STATUS_LABELS[i], COLOUR_BLACK, 1, 14);

    if (StatusComputed != 1) {
        collectSystemStatus();
        StatusComputed = 1;
    }
    for (int i = 0; i < STATUS_LINES; ++i) drawText(STATUS_ROWS[i], STATUS_TEXT_X, StatusTexts[i], COLOUR_BLACK, 1, 14);
}

void collectSystemStatus() {
    // Base memory (interrupt 12h), rounded up where the BIOS reports a kilobyte short.
    uint16_t baseKb = interruptCall(0x12, &InRegisters, &OutRegisters, &SegmentRecord);
    for (uint16_t shortSize : SHORT_BASE_SIZES) {
        if (baseKb == shortSize) {
            baseKb = static_cast<uint16_t>(baseKb + 1);
            break;
        }
    }
    formatUnsigned(StatusTexts[STATUS_BASE], baseKb);

    // Extended memory (interrupt 15h, AH = 88h); the carry flag is not looked at.
    InRegisters.h.ah = 0x88;
    const uint16_t extendedKb = interruptCall(0x15, &InRegisters, &OutRegisters, &SegmentRecord);
    formatUnsigned(StatusTexts[STATUS_EXTENDED], extendedKb);

    const int16_t emm = emmDriverPresent();
    copyText(StatusTexts[STATUS_EMM], emm ? INSTALLED : NOT_INSTALLED);

    // Expanded memory: the manager's page count (interrupt 67h, AH = 42h), 16 KB a page.
    if (emm) {
        InRegisters.h.ah = 0x42;
        interruptCall(0x67, &InRegisters, &OutRegisters, &SegmentRecord);
        switch (OutRegisters.h.ah) {
        case 0x00: formatUnsigned(StatusTexts[STATUS_EMS], static_cast<uint32_t>(OutRegisters.x.dx) * 16u); break;
        case 0x80: copyText(StatusTexts[STATUS_EMS], EMS_EMM_ERROR); break;
        case 0x81: copyText(StatusTexts[STATUS_EMS], EMS_EMS_ERROR); break;
        case 0x82: copyText(StatusTexts[STATUS_EMS], EMS_EMM_BUSY); break;
        default: StatusTexts[STATUS_EMS][0] = '\0'; break;
        }
    } else {
        copyText(StatusTexts[STATUS_EMS], EMS_NOT_AVAILABLE);
    }

    // Coprocessor: bit 1 of the equipment list (interrupt 11h).
    const uint16_t equipment = interruptCall(0x11, &InRegisters, &OutRegisters, &SegmentRecord);
    copyText(StatusTexts[STATUS_FPU], (equipment & 0x02) ? INSTALLED : NOT_INSTALLED);
}

int16_t emmDriverPresent() {
    // The segment of the interrupt 67h vector (DOS 35h answers it in ES).
    InRegisters.h.ah = 0x35;
    InRegisters.h.al = 0x67;
    interruptCall(0x21, &InRegisters, &OutRegisters, &SegmentRecord);
    const uint16_t segment = SegmentRecord.es;
    for (uint16_t i = 0; i < 8; ++i) {
        if (peekByte(segment, static_cast<uint16_t>(EMM_NAME_OFFSET + i)) != static_cast<uint8_t>(EMM_DEVICE_NAME[i]))
            return 0;
    }
    return 1;
}
