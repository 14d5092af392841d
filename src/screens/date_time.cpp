// The DATE/TIME screen: the date and time DOS keeps, in large characters in
// the message box, repainted as fast as the machine allows until Esc. The text
// is drawn opaque (every cell pixel written) so each new reading fully
// replaces the previous one. Keyboard only: the pointer is hidden meanwhile.
#include "card/card.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/save_area.h"
#include "ui/session.h"
#include "ui/text.h"

constexpr int16_t BLACK = 0;
constexpr int16_t WHITE = 15;
// The clear pixels of an opaque cell take the message box's white.
constexpr int16_t OPAQUE_BACKGROUND = WHITE;

constexpr char TAB_TITLE[] = "DATE/TIME";
constexpr char HINT[] = "(Press Esc key to terminate DATE/TIME)";

constexpr uint16_t ESCAPE_KEY = 27;
constexpr uint8_t LINE_FEED = 10;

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

static uint16_t fontOffset(int16_t height) {
    if (height == 16) return Font16Offset;
    if (height == 14) return Font14Offset;
    return Font8Offset;
}

void drawTextOpaque(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height) {
    const int16_t step = scale > 0 ? scale : 1;
    for (const char* p = text; *p != '\0'; ++p) {
        drawCharOpaque(y, x, static_cast<uint8_t>(*p), colour, scale, height);
        x = static_cast<int16_t>(x + 8 * step);
    }
}

void drawCharOpaque(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height) {
    if (code == LINE_FEED) return;

    int16_t sx = scale;
    int16_t sy = scale;
    if (scale <= 0) {
        sx = 1;
        sy = 2;
    }

    uint16_t g = static_cast<uint16_t>(code * height + fontOffset(height));
    // The 8-high font at single height is taken one byte early, as drawChar does;
    // for code 0 that byte lies before the table and counts as a blank row.
    const bool shifted = height == 8 && sy == 1;
    if (shifted) g = static_cast<uint16_t>(g - 1);

    int16_t r = y;
    for (int16_t i = 0; i < height; ++i) {
        for (int16_t repeat = 0; repeat < sy; ++repeat) {
            const uint8_t b =
                shifted && code == 0 && i == 0 ? 0 : peekByte(FontSegment, static_cast<uint16_t>(g + i));
            int16_t h = x;
            for (int bit = 7; bit >= 0; --bit) {
                const int16_t pixelColour = (b & (1u << bit)) ? colour : OPAQUE_BACKGROUND;
                for (int16_t k = 0; k < sx; ++k) plotPixel(static_cast<int16_t>(h + k), r, pixelColour);
                h = static_cast<int16_t>(h + sx);
            }
            r = static_cast<int16_t>(r + 1);
        }
    }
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
    drawText(44, 114, HINT, BLACK, 1, 16);

    openMessageBox();

    char clockText[CLOCK_TEXT_SIZE];
    for (;;) {
        DosDateTime now{};
        dosGetDateTime(&now);
        formatClockText(now, clockText);
        drawTextOpaque(CLOCK_Y, CLOCK_X, clockText, BLACK, CLOCK_SCALE, CLOCK_FONT_HEIGHT);
        if (keyWaiting() && readKey() == ESCAPE_KEY) break;
    }

    clearMenuBar();
    drawMenuBar();
    closeMessageBox();
    if (MousePresent) {
        setPointerVisible(1);
        readMousePress();
    }
}
