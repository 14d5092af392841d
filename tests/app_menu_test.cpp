// The application list from the main screen: which row reaches the dispatch, by keys and by
// clicks, and the menu bar after the COPY menu closes.
#include <gtest/gtest.h>

#include "support/install_fixture.h"

namespace {

using namespace install_fixture;
using testing_support::loadDump;
using testing_support::runProgram;

// Every way out is run in a fresh program on the same disk, so a failure in one cannot spoil the
// next.
TEST(copyMenu, esc_or_close_box_returns_to_the_main_screen_copying_nothing) {
    const fs::path disk = driverDisk();
    // The reference picture is taken before any menu has been opened.
    const RunResult start = runProgram("dump start.pgm\nkey esc\n", {{}, disk});
    // The click at (30,30) falls inside the close box, which spans (15,14)-(35,34).
    for (const char* leave : {"key esc\n", "click 30 30\n", "code 0:27\n"}) {
        SCOPED_TRACE(leave);
        const RunResult r = runProgram(std::string("key alt+c\n") + leave + "dump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(commandLines(r).empty());
        // Comparing the whole picture catches any remnant of the menu, in the menu bar or
        // elsewhere.
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, loadDump(start.dir / "start.pgm").pixels);
    }
}

// The cases check one another: four P presses from row 1 must reach row 5, giving the same WORD50
// text as the click on that row. Clicks at y 124 and y 125 pin the edge between a separator and
// row 5. A click that hits no row must leave the first row selected, which the following Enter
// reveals.
TEST(applicationMenu, rows_reach_the_dispatch_by_key_and_click) {
    struct Case {
        const char* what;
        std::string keys;
        // Null marks the last row, which has no such line and is checked by its title and message
        // instead.
        const char* line1;  // the explanation or "Unable to copy" line the row leads to
    } cases[] = {
        {"Up wraps to the last row", "key alt+c\nkey up\nkey enter\n", nullptr},
        {"Down from the last row wraps to the first", "key alt+c\nkey up\nkey down\nkey enter\n",
         "Unable to copy...  The Windows setup program will prompt"},
        {"a click on row 5", "key alt+c\nclick 100 125\n",
         "The following files will be copied to your WORD50 directory:"},
        {"a click on the last pixel row of row 8", "key alt+c\nclick 187 183\n",
         "The following files will be copied to your WORDSTAR directory:"},
        {"P acts like Down", "key alt+c\nkey P\nkey P\nkey P\nkey P\nkey enter\n",
         "The following files will be copied to your WORD50 directory:"},
        {"a separator row, then Enter on the first row", "key alt+c\nclick 100 124\nkey enter\n",
         "Unable to copy...  The Windows setup program will prompt"},
        {"below the last row, then Enter", "key alt+c\nclick 100 259\nkey enter\n",
         "Unable to copy...  The Windows setup program will prompt"},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dump comes before the Esc keys, while the chosen row's screen is still showing.
        const RunResult r = runProgram(c.keys + "dump shown.pgm\nkey esc\nkey esc\n", {{}, disk});
        const Dump d = loadDump(r.dir / "shown.pgm");
        if (c.line1) {
            EXPECT_EQ(textAt(d, 72, 31, c.line1, WHITE, 16, WORK), "");
        } else {
            EXPECT_EQ(textAt(d, 44, 97, "UNIX/XENIX (future)", BLACK, 16, GREY), "");
            EXPECT_EQ(
                textAt(d, 231, 104, "The driver you've selected is not available at this time.", BLACK, 14, WHITE), "");
        }
    }
}

}  // namespace
