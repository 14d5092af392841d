// The DATE/TIME screen (F2): the opaque text renderer on a machine in the test
// process, then the screen itself on a machine clock set by the test, over a
// change of day, month and year, and closed with Esc.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "screens/screens.h"
#include "support/screens_support.h"
#include "support/ui_machine.h"

namespace {

using namespace screens_test;
using testing_support::loadDump;
using testing_support::runProgram;

constexpr int BACKGROUND = 5;
constexpr int BOX_WHITE = 15;

TEST_ON(drawTextOpaque, ToolkitMachine, paints_set_bits_in_the_colour_and_clear_bits_white) {
    struct Case {
        const char* what;
        std::string text;
        int scale, height;
    } cases[] = {
        {"the clock's 16-high font at scale 2", "Jul 31", 2, 16},
        {"14-high at scale 1", "Wy", 1, 14},
        {"scale 0: each row twice", "Hj", 0, 14},
        {"8-high at scale 1 starts one byte early", "EXIT", 1, 8},
        {"8-high code 0: the row before the table is blank", std::string("\0A", 2), 1, 8},
    };
    for (const Case& c : cases) {
        fill(BACKGROUND, 0, 0, 639, 479);
        for (size_t n = 0; n < c.text.size(); ++n) {
            const int step = c.scale > 0 ? c.scale : 1;
            drawCharOpaque(100, static_cast<int16_t>(40 + 8 * step * n), static_cast<uint8_t>(c.text[n]), 0,
                           static_cast<int16_t>(c.scale), static_cast<int16_t>(c.height));
        }
        EXPECT_EQ(glyphs::compareText(pixels(), 100, 40, c.text, 0, c.scale, c.height, BOX_WHITE), "") << c.what;
        const int sx = c.scale > 0 ? c.scale : 1, sy = c.scale > 0 ? c.scale : 2;
        const int right = 40 + static_cast<int>(c.text.size()) * 8 * sx;
        EXPECT_TRUE(filled(right, 95, right + 20, 100 + c.height * sy + 5, BACKGROUND)) << c.what;
        EXPECT_TRUE(filled(30, 100 + c.height * sy, right, 100 + c.height * sy + 5, BACKGROUND)) << c.what;
    }
}

TEST_ON(drawTextOpaque, ToolkitMachine, new_text_leaves_no_pixel_of_the_old) {
    fill(BACKGROUND, 0, 0, 639, 479);
    drawTextOpaque(100, 40, "Wed Jul 31 23:59:59 1999", 0, 2, 16);
    drawTextOpaque(100, 40, "Thu Aug 01 00:00:00 2000\n", 0, 2, 16);
    EXPECT_EQ(glyphs::compareText(pixels(), 100, 40, "Thu Aug 01 00:00:00 2000", 0, 2, 16, BOX_WHITE), "");
    // The line feed after the text draws nothing, yet takes its cell.
    EXPECT_TRUE(filled(40 + 24 * 16, 100, 40 + 25 * 16 + 20, 131, BACKGROUND));
}

// The clock text of a moment given as wall-clock fields plus seconds, as the C library formats it.
std::string clockText(const char* iso, int plusSeconds) {
    std::tm t{};
    sscanf(iso, "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const time_t at = timegm(&t) + plusSeconds;
    std::tm out{};
    gmtime_r(&at, &out);
    char text[32];
    strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &out);
    return text;
}

// The clock text shown, if it is the one for a moment from..to seconds after iso; empty otherwise.
std::string shownClock(const Dump& dump, const char* iso, int from, int to) {
    for (int s = from; s <= to; ++s) {
        const std::string want = clockText(iso, s);
        if (textAt(dump, 231, 126, want, 0, BOX_WHITE, 2, 16).empty()) return want;
    }
    return "";
}

TEST(showDateTime, shows_the_clock_until_escape) {
    struct Case {
        const char* what;
        const char* clock;
        const char* firstDay;  // the day and month at start, and two seconds later
        const char* secondDay;
    } cases[] = {
        {"Jul to Aug at midnight, a year after 2000", "2026-07-31T23:59:58", "Fri Jul 31", "Sat Aug 01"},
        {"1999 to 2000", "1999-12-31T23:59:58", "Fri Dec 31", "Sat Jan 01"},
        {"the example with leading zeros", "1980-01-07T02:03:55", "Mon Jan 07", "Mon Jan 07"},
    };
    for (const Case& c : cases) {
        const auto run = runProgram(
            "dump before.pgm\nkey f2\ndump first.pgm\nwait 140\ndump second.pgm\n"
            "key up\nkey a\nkey space\ndump third.pgm\nkey esc\ndump closed.pgm\nkey esc\n",
            withArgs(machine({std::string("clock=") + c.clock})));
        EXPECT_EQ(run.status, 0) << c.what;

        const Dump first = loadDump(run.dir / "first.pgm");
        const std::string firstText = shownClock(first, c.clock, 0, 1);
        EXPECT_EQ(firstText.substr(0, 10), c.firstDay) << c.what << ": " << firstText;
        // Two seconds of machine time later every cell shows the new reading, nothing of the old.
        const std::string secondText = shownClock(loadDump(run.dir / "second.pgm"), c.clock, 2, 4);
        EXPECT_EQ(secondText.substr(0, 10), c.secondDay) << c.what << ": " << secondText;
        // Other keys, an extended one included, are read and dropped: the clock goes on.
        EXPECT_NE(shownClock(loadDump(run.dir / "third.pgm"), c.clock, 2, 8), "") << c.what;
        // Esc: the menu bar drawn again and the area under the box as before.
        EXPECT_EQ(differences(loadDump(run.dir / "closed.pgm"), loadDump(run.dir / "before.pgm"), 0, 0, 639, 479), "")
            << c.what;

        if (&c != &cases[0]) continue;
        // The tab, the hint and the white box around the text.
        Canvas bar;
        bar.fill(16, 40, 617, 62, 7);
        bar.fill(16, 40, 90, 62, 4);
        bar.fill(91, 40, 91, 62, 15);
        bar.text(39, 18, "DATE/TIME", 15, 0);
        bar.text(44, 114, "(Press Esc key to terminate DATE/TIME)", 0, 1, 16);
        EXPECT_EQ(differences(first, bar, 16, 40, 617, 62), "");
        EXPECT_TRUE(filled(first, 38, 224, 125, 266, BOX_WHITE));
        EXPECT_TRUE(filled(first, 510, 224, 592, 266, BOX_WHITE));
    }
}

}  // namespace
