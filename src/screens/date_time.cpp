// The DATE/TIME screen: the date and time DOS keeps, in large characters in
// the message box, repainted as fast as the machine allows until Esc. The text
// is drawn opaque (every cell pixel written) so each new reading fully
// replaces the previous one. Keyboard only: the pointer is hidden meanwhile.
#include "card/card.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"

// The clear pixels of an opaque cell take the message box's white.
constexpr int16_t OPAQUE_BACKGROUND = COLOUR_WHITE;

constexpr char TAB_TITLE[] = "DATE/TIME";
constexpr char HINT[] = "(Press Esc key to terminate DATE/TIME)";

constexpr const char* WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Www Mmm dd hh:mm:ss yyyy" and a line feed: 24 characters, 25 with it, 26 with the NUL.
constexpr int16_t CLOCK_TEXT_SIZE = 26;

// Placement: the 16-high font at scale 2 inside the message box.
constexpr int16_t CLOCK_Y = 231;
constexpr int16_t CLOCK_X = 126;
constexpr int16_t CLOCK_SCALE = 2;
constexpr int16_t CLOCK_FONT_HEIGHT = 16;

void drawTextOpaque(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height) {
    drawGlyphs(y, x, text, colour, scale, height, OPAQUE_BACKGROUND);
}

void drawCharOpaque(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height) {
    drawGlyph(y, x, code, colour, scale, height, OPAQUE_BACKGROUND);
}

static char* putTwoDigits(char* p, unsigned value) {
    *p++ = static_cast<char>('0' + value / 10 % 10);
    *p++ = static_cast<char>('0' + value % 10);
    return p;
}

static char* putName(char* p, const char* name) {
    while (*name != '\0') *p++ = *name++;
    return p;
}

// The clock text of the moment now: "Mon Jan 07 02:03:55 1980" and a line feed.
static void formatClockText(const DosDateTime& now, char* text) {
    char* p = text;
    p = putName(p, WEEKDAY_NAMES[now.weekday % 7]);
    *p++ = ' ';
    p = putName(p, MONTH_NAMES[(now.month + 11) % 12]);
    *p++ = ' ';
    p = putTwoDigits(p, now.day);
    *p++ = ' ';
    p = putTwoDigits(p, now.hour);
    *p++ = ':';
    p = putTwoDigits(p, now.minute);
    *p++ = ':';
    p = putTwoDigits(p, now.second);
    *p++ = ' ';
    p = putTwoDigits(p, now.year / 100u);
    p = putTwoDigits(p, now.year % 100u);
    *p++ = '\n';
    *p = '\0';
}

void showDateTime() {
    if (MousePresent) setPointerVisible(0);

    clearMenuBar();
    drawMenuTab(TAB_TITLE, 90);
    drawMenuHint(HINT);

    openMessageBox();

    char clockText[CLOCK_TEXT_SIZE];
    for (;;) {
        DosDateTime now{};
        dosGetDateTime(&now);
        formatClockText(now, clockText);
        drawTextOpaque(CLOCK_Y, CLOCK_X, clockText, COLOUR_BLACK, CLOCK_SCALE, CLOCK_FONT_HEIGHT);
        if (keyWaiting() && readKey() == KEY_ESC) break;
    }

    clearMenuBar();
    drawMenuBar();
    closeMessageBox();
    if (MousePresent) {
        setPointerVisible(1);
        readMousePress();
    }
}
