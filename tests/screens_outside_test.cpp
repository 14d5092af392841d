// The DOS shell (Alt-D) there and back, and the SETMODE page (Alt-M): its keys,
// its missing or compressed program, and the hand-over that this machine
// cannot complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/screens_support.h"

namespace {

using namespace screens_test;
using testing_support::freshDir;
using testing_support::loadDump;
using testing_support::loadTextDump;
using testing_support::readFile;
using testing_support::runProgram;

// Strips the padding of a screen row so that it can be compared with plain text; leading spaces
// stay. The test for an empty string has to come first, since back() may not be called on one, and
// a blank row does end up empty.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// The position of the first trace line starting with prefix at or after from; -1 when none.
int traceIndex(const std::vector<std::string>& trace, const std::string& prefix, int from = 0) {
    // A from of -1, the result of a failed search, is raised to 0, so searches can be chained
    // before their results are checked. The line at from is itself examined; in the chains below
    // it has another prefix, so a hit lies strictly later. The prefix must stand at the very start
    // of the line.
    for (int n = std::max(from, 0); n < static_cast<int>(trace.size()); ++n)
        if (trace[n].rfind(prefix, 0) == 0) return n;
    return -1;
}

// Lets a traced path be compared whatever its case. The cast to unsigned char is needed because
// tolower is undefined for negative values other than EOF, which a plain char above 127 can be.
std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The dumps named before are taken after F3 and the mouse move, so they hold the state that must
// survive the shell. The same move is repeated after the return, which makes the two snapshots
// comparable.
TEST(runDosShell, runs_the_interpreter_and_comes_back_as_after_start) {
    // F3 first: the beep is off, which the beep button's lamp shows.
    const auto run = runProgram(
        "dump start.pgm\nkey f3\nmove 0 0\nsnap before.png\ndump before.pgm\n"
        "key alt+d\ndump shell.txt\ntype EXIT\nkey enter\n"
        "move 0 0\nsnap after.png\ndump after.pgm\nkey esc\n");
    EXPECT_EQ(run.status, 0);

    const auto shell = loadTextDump(run.dir / "shell.txt");
    // Stops the test here if rows are missing, as the lines below index the first two and start a
    // search at the third.
    ASSERT_GE(shell.size(), 3u);
    EXPECT_EQ(rtrim(shell[0]), "Type EXIT to return to the");
    EXPECT_EQ(rtrim(shell[1]), "TORV2 Drivers Utility...");
    EXPECT_TRUE(std::any_of(shell.begin() + 2, shell.end(), [](const std::string& line) {
        return line.find('>') != std::string::npos;
    })) << "the interpreter's prompt follows the note";
    EXPECT_NE(run.out.find("Type EXIT to return to the\nTORV2 Drivers Utility...\n"), std::string::npos);

    const int text = traceIndex(run.trace, "mode 03h");
    // Searching from the mode 03h line onwards proves the order: text mode first, then the
    // interpreter.
    const int spawned = traceIndex(run.trace, "run ", text);
    ASSERT_GE(text, 0);
    ASSERT_GT(spawned, text);
    EXPECT_EQ(lower(run.trace[spawned]), "run c:\\command.com");
    // The search starts at the interpreter's line, so a graphics mode set before the shell cannot
    // satisfy it.
    EXPECT_GT(traceIndex(run.trace, "mode 12h", spawned), spawned);

    // The beep switch kept (the lamp differs from the start's and matches the one before the shell).
    const Dump start = loadDump(run.dir / "start.pgm");
    const Dump before = loadDump(run.dir / "before.pgm");
    const Dump after = loadDump(run.dir / "after.pgm");
    // Without this the next comparison would prove little: if F3 changed nothing on the screen, a
    // lost beep setting would not show.
    EXPECT_NE(differences(start, before, 0, 0, 639, 479), "");
    EXPECT_EQ(differences(after, before, 0, 0, 639, 479), "");
    // Pointer and mouse limits as after start: the mouse sent to (0,0) stops at the same place.
    EXPECT_EQ(readFile(run.dir / "after.png"), readFile(run.dir / "before.png"));
    // Two empty results would also be equal, so the snapshot must have contents.
    EXPECT_FALSE(readFile(run.dir / "after.png").empty());
}

// Even with no drive C to run from, the screen goes to text mode and back to graphics, and the
// picture must then equal the one before.
TEST(runDosShell, without_drive_c_comes_straight_back) {
    testing_support::RunOptions options;
    options.mountC = false;
    const auto run = runProgram("dump before.pgm\nkey alt+d\ndump after.pgm\nkey esc\n", options);
    EXPECT_EQ(run.status, 0);
    const int text = traceIndex(run.trace, "mode 03h");
    ASSERT_GE(text, 0);
    EXPECT_GT(traceIndex(run.trace, "mode 12h", text), text);
    EXPECT_EQ(differences(loadDump(run.dir / "after.pgm"), loadDump(run.dir / "before.pgm"), 0, 0, 639, 479), "");
}

// The eight lines stand 12 pixels apart, from y 121 to 121 + 7 * 12 = 205. Only the heading has a
// different colour and a background of its own.
Canvas setmodePage() {
    Canvas c = clearedUpperWorkArea();
    c.text(72, 31, "THE SETMODE.EXE PROGRAM:", 14, 0);
    const char* lines[] = {
        "At this point, SETMODE.EXE (mode switching program) can be run. If you",
        "choose to do so, you will exit the Drivers Utility permanently. To run",
        "SETMODE.EXE press the ENTER key now, or press the ESC key to abort this",
        "operation.  SETMODE may also be run independently. The program is",
        "located in the UTILITY directory. The program, when run independently,",
        "can be run with optional command line parameters. To view the available",
        "parameters, type   SETMODE ?   at the DOS prompt (from the UTILITY",
        "directory).",
    };
    int y = 121;
    for (const char* line : lines) {
        c.text(y, 31, line, 15);
        y += 12;
    }
    return c;
}

// Takes the entries as a braced list and puts them in a fresh folder for the program's disk.
// Everything else in the options keeps its default.
testing_support::RunOptions diskWith(std::initializer_list<std::string> entries) {
    testing_support::RunOptions options;
    options.disk = freshDir("-disk");
    makeTree(options.disk, entries);
    return options;
}

// Four keys that have no meaning on this page must leave the whole screen as it was. Opening the
// help page after Esc then shows that the main loop still takes keys.
TEST(runSetmode, escape_returns_and_other_keys_change_nothing) {
    const auto run = runProgram(
        "dump start.pgm\nkey alt+m\ndump page.pgm\nkey a\nkey up\nkey space\nkey f1\ndump same.pgm\n"
        // A click on the close box while the page is up must not end the program afterwards.
        "click 25 24\nkey esc\ndump closed.pgm\nkey alt+h\ndump help.pgm\nkey esc\n",
        diskWith({"UTILITY/SETMODE.EXE"}));
    EXPECT_EQ(run.status, 0);
    const Dump page = loadDump(run.dir / "page.pgm");
    EXPECT_EQ(differences(page, setmodePage(), UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2), "");
    EXPECT_EQ(differences(loadDump(run.dir / "same.pgm"), page, 0, 0, 639, 479), "");

    const Dump closed = loadDump(run.dir / "closed.pgm");
    // Closing leaves the work area plain green instead of bringing back earlier contents, so the
    // start dump is compared only above and below it.
    EXPECT_TRUE(filled(closed, UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2, WORK_GREEN));
    const Dump start = loadDump(run.dir / "start.pgm");
    EXPECT_EQ(differences(closed, start, 0, 0, 639, 63), "") << "the menu bar and above unchanged";
    EXPECT_EQ(differences(closed, start, 0, 350, 639, 479), "") << "the lower band unchanged";
    EXPECT_TRUE(loadDump(run.dir / "help.pgm").valid()) << "the click was taken as a click after all";
    EXPECT_EQ(traceIndex(run.trace, "exec "), -1);
}

// Both cases end in a message box before any hand-over, so the trace must hold no exec line. A
// compressed copy, SETMODE._EX, is told apart from a file that is absent altogether.
TEST(runSetmode, missing_or_compressed_program_is_reported) {
    struct Case {
        const char* what;
        std::vector<std::string> disk;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"no UTILITY directory",
         {"README"},
         "ERROR: Can't find file, or file does not exist.  Please check",
         "       to see that you have the correct disk inserted & retry."},
        {"only the compressed SETMODE._EX",
         {"UTILITY/SETMODE._EX"},
         "ERROR: The file selected is compressed.  Please run the",
         "       decompression program and retry this operation."},
    };
    for (const Case& c : cases) {
        testing_support::RunOptions options;
        // A case keeps its files in a vector, which diskWith cannot take as it expects an
        // initializer list, so the disk is built here entry by entry.
        options.disk = freshDir("-disk");
        for (const auto& e : c.disk) makeTree(options.disk, {e});
        const auto run =
            runProgram("dump start.pgm\nkey alt+m\ndump box.pgm\nkey esc\ndump closed.pgm\nkey esc\n", options);
        EXPECT_EQ(run.status, 0) << c.what;
        const Dump box = loadDump(run.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 226, 92, "FILE: ", 0, 15), "") << c.what;
        // The path is checked apart from its label. At 8 pixels a character the label's six end
        // before x 92 + 48 = 140, and the path starts one character further on, at 148.
        EXPECT_EQ(textAt(box, 226, 148, "utility\\setmode.exe", 0, 15), "") << c.what;
        EXPECT_EQ(textAt(box, 240, 92, c.line1, 0, 15), "") << c.what;
        EXPECT_EQ(textAt(box, 254, 92, c.line2, 0, 15), "") << c.what;
        const Dump closed = loadDump(run.dir / "closed.pgm");
        EXPECT_TRUE(filled(closed, UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2, WORK_GREEN)) << c.what;
        EXPECT_EQ(differences(closed, loadDump(run.dir / "start.pgm"), 0, 0, 639, 63), "") << c.what;
        EXPECT_EQ(traceIndex(run.trace, "exec "), -1) << c.what;
    }
}

// A failed hand-over must not end the program: it sets graphics mode again, reports the error and
// goes on to serve Alt-S.
TEST(runSetmode, enter_hands_over_and_reports_that_it_could_not_start) {
    const auto run = runProgram(
        "dump start.pgm\nkey alt+m\nkey enter\ndump box.pgm\nkey esc\ndump closed.pgm\nkey alt+s\ndump status.pgm\n"
        "key esc\n",
        diskWith({"UTILITY/SETMODE.EXE"}));
    EXPECT_EQ(run.status, 0);

    // The text mode, then the attempt, then the graphics screen set up again.
    const int text = traceIndex(run.trace, "mode 03h");
    // Each search starts at the previous hit, so the trace has to show text mode, attempt,
    // graphics mode and tone in that order. The two assertions come before the trace is indexed
    // with exec, which could be -1.
    const int exec = traceIndex(run.trace, "exec ", text);
    ASSERT_GE(text, 0);
    ASSERT_GT(exec, text);
    EXPECT_EQ(lower(run.trace[exec]), "exec utility\\setmode.exe");
    const int graphics = traceIndex(run.trace, "mode 12h", exec);
    EXPECT_GT(graphics, exec);
    // Searching after the mode 12h line ties the tone to the box on the restored screen rather
    // than to an earlier beep.
    EXPECT_GT(traceIndex(run.trace, "tone ", graphics), graphics) << "the message box beeps";

    const Dump box = loadDump(run.dir / "box.pgm");
    EXPECT_EQ(textAt(box, 238, 92, "ERROR: SETMODE.EXE could not be started on this system.", 0, 15), "");
    const Dump closed = loadDump(run.dir / "closed.pgm");
    const Dump start = loadDump(run.dir / "start.pgm");
    EXPECT_TRUE(filled(closed, UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2, WORK_GREEN));
    EXPECT_EQ(differences(closed, start, 0, 0, 639, 63), "");
    EXPECT_EQ(differences(closed, start, 0, 350, 639, 479), "");
    EXPECT_TRUE(loadDump(run.dir / "status.pgm").valid()) << "the main loop goes on";
}

}  // namespace
