// The help page, opened with Alt-H: every line at its place, the command
// columns lined up, and the same page when opened again.
#include <gtest/gtest.h>

#include "support/screens_support.h"

namespace {

using namespace screens_test;
using testing_support::loadDump;
using testing_support::runProgram;

Canvas helpPage() {
    Canvas c = clearedUpperWorkArea();
    c.text(72, 31, "HELP/ALTERNATE KEYBOARD COMMANDS:", 14, 0);
    c.text(104, 31, "MAIN LEVEL:", 11);
    c.text(121, 41, "Alt-V      VIEW,          F1 key:     DIRECTORY", 15);
    c.text(133, 41, "Alt-C      COPY,          F2 key:     DISPLAY DATE/TIME", 15);
    c.text(145, 41, "Alt-H      HELP,          F3 key:     WARNING BEEP ON/OFF", 15);
    c.text(157, 41, "Alt-D      DOS SHELL      Alt-M:      RUN SETMODE.EXE", 15);
    c.text(169, 41, "Alt-S      VIDEO STATUS", 15);
    c.text(181, 41, "Esc Key    Exit to DOS", 15);
    c.text(203, 31, "FILE READ MODE (README, ETC...):", 11);
    c.text(220, 41, "Up/Down Arrow keys:       Scroll up/down file", 15);
    c.text(232, 41, "Left/Right Arrow keys:    Pans side to side in file", 15);
    c.text(244, 41, "Esc Key:                  Terminate option", 15);
    c.text(266, 31, "VIEW/COPY MENUS:", 11);
    c.text(283, 41, "Up/Down Arrow keys:       Selects Option", 15);
    c.text(295, 41, "Enter key:                Execute Option", 15);
    c.text(307, 41, "Esc key:                  Abort/Terminate Option", 15);
    return c;
}

TEST(showHelp, paints_every_line_and_repaints_it_the_same) {
    const auto run = runProgram("key alt+s\nkey alt+h\ndump help.pgm\nkey alt+h\ndump again.pgm\nkey esc\n");
    EXPECT_EQ(run.status, 0);
    const Dump help = loadDump(run.dir / "help.pgm");
    EXPECT_EQ(differences(help, helpPage(), UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2), "");

    // The four columns of the command lines start at x 41, 129, 249 and 345.
    const struct {
        int x;
        const char* word;
    } columns[] = {{41, "Alt-V"}, {129, "VIEW,"}, {249, "F1 key:"}, {345, "DIRECTORY"}};
    for (const auto& column : columns) EXPECT_EQ(textAt(help, 121, column.x, column.word, 15, 2), "") << column.word;

    // Alt-H over the help page: the main loop took the key and painted the same page again.
    EXPECT_EQ(differences(help, loadDump(run.dir / "again.pgm"), 0, 0, 639, 479), "");
}

}  // namespace
