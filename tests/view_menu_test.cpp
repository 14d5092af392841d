// The VIEW menu's items from the main screen: the update notes, the vendor note, FILE with
// its prompt, and PRINT FILE on the text screen.
#include <gtest/gtest.h>

#include "support/install_fixture.h"

namespace {

using namespace install_fixture;
using testing_support::loadDump;
using testing_support::loadTextDump;
using testing_support::runProgram;

// Each test writes a script of keys, clicks and dumps, runs the program with it on a small disk
// built for the test, and checks the dumped screens, the beeps and the trace. Menu items are
// reached by opening the menu with Alt+V and moving down item - 1 times, so item 1 needs no move.
// An empty result from textAt means that the expected text was found. Closing a window must bring
// back the start screen pixel for pixel, so most checks compare with a dump taken from a separate
// run on the same disk.
std::string viewItem(int item) { return "key alt+v\n" + downs(item - 1) + "key enter\n"; }

fs::path viewDisk() {
    return makeDisk({{"README", "root\r\n"}, {"UPDATE.DRV", "update notes\r\n"}, {"NOTES.TXT", "some notes\r\n"}},
                    "view");
}

// The dump is taken before any menu is opened, and the Esc after it ends the program. It serves as
// the reference for the screen after a window closes.
Dump startScreen(const fs::path& disk) {
    const RunResult r = runProgram("dump start.pgm\nkey esc\n", {{}, disk});
    return loadDump(r.dir / "start.pgm");
}

TEST(viewMenu, update_notes_and_vendor_support) {
    const fs::path disk = viewDisk();
    const Dump start = startScreen(disk);
    {
        // The first Esc closes the viewer and the second leaves the main screen, so the dump
        // between them shows what the viewer left behind.
        const RunResult r = runProgram(viewItem(2) + "dump view.pgm\nkey esc\ndump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(textAt(loadDump(r.dir / "view.pgm"), 44, 65, "UPDATE.DRV", BLACK, 16, GREY), "");
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, start.pixels);
    }
    {
        // Only Esc or the close box closes the vendor note; other keys and clicks do nothing.
        const RunResult r = runProgram(viewItem(3) +
                                           "key enter\nclick 300 300\ndump box.pgm\nclick 25 24\n"
                                           "dump after.pgm\nkey esc\n",
                                       {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_GT(beepCount(r), 0);
        const Dump box = loadDump(r.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 238, 92, "       The TORV2 has no Vendor Support at this time.", BLACK, 14, WHITE), "");
        // No Esc is sent before this dump, so a match proves that the click at 25,24 closed the
        // box.
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, start.pixels);
    }
}

TEST(viewMenu, file_prompt_outcomes) {
    // Six folders and an 8.3 name with a two-letter extension: 65 characters.
    const std::string deep65 = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH.TX";
    // Six folders of eight letters with a backslash each make 54 characters, and ABCDEFGH.TX adds
    // 11. The beep count further down relies on this exact length.
    ASSERT_EQ(deep65.size(), 65u);
    std::string hostDeep = deep65;
    // The program is given backslashes, while the file on the host is created with forward
    // slashes.
    std::replace(hostDeep.begin(), hostDeep.end(), '\\', '/');
    const fs::path disk = makeDisk({{"NOTES.TXT", "some notes\r\n"}, {hostDeep, "65\r\n"}}, "file");
    const Dump start = startScreen(disk);

    {
        SCOPED_TRACE("Esc");
        // A full, existing name is typed before Esc, so a prompt that accepted it anyway would
        // open the viewer and change the dump.
        const RunResult r = runProgram(viewItem(6) + "type NOTES.TXT\nkey esc\ndump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(beepCount(r), 0);
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, start.pixels) << "no viewer, menu bar redrawn";
    }
    {
        SCOPED_TRACE("the prompt");
        const RunResult r = runProgram(viewItem(6) + "dump prompt.pgm\nkey esc\nkey esc\n", {{}, disk});
        const Dump d = loadDump(r.dir / "prompt.pgm");
        EXPECT_EQ(textAt(d, 44, 114, "(Press Esc key to abort)", BLACK, 16, GREY), "");
        EXPECT_EQ(textAt(d, 224, 53, "ENTER FILE NAME:", BLACK, 14, WHITE), "");
    }
    {
        SCOPED_TRACE("empty name");
        const RunResult r = runProgram(viewItem(6) + "key enter\ndump box.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        const Dump box = loadDump(r.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 226, 92, "FILE: ", BLACK, 14, WHITE), "");
        // The strip to the right of the label covers the 14 pixel lines of that text row and must
        // be plain white, so no leftover name is shown.
        EXPECT_TRUE(box.filled(148, 226, 400, 239, WHITE)) << "an empty name";
        EXPECT_EQ(
            textAt(box, 240, 92, "ERROR: Can't find file, or file does not exist.  Please check", BLACK, 14, WHITE),
            "");
    }
    {
        SCOPED_TRACE("a named file");
        const RunResult r =
            runProgram(viewItem(6) + "type NOTES.TXT\nkey enter\ndump view.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(beepCount(r), 0);
        EXPECT_EQ(textAt(loadDump(r.dir / "view.pgm"), 44, 65, "NOTES.TXT", BLACK, 16, GREY), "");
    }
    {
        SCOPED_TRACE("65 characters fit, the rest is refused with a beep");
        const RunResult r =
            runProgram(viewItem(6) + "type " + deep65 + "TZ\nkey enter\ndump view.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        // Of the 67 characters typed the first 65 are taken; T and Z are refused with one beep
        // each.
        EXPECT_EQ(beepCount(r), 2) << "characters 66 and 67";
        // The title runs under the viewer's buttons; its first 63 characters stand clear of them.
        EXPECT_EQ(textAt(loadDump(r.dir / "view.pgm"), 44, 65, deep65.substr(0, 63), BLACK, 16, GREY), "");
    }
}

TEST(printFile, hands_the_name_over_as_one_argument) {
    struct Case {
        const char* typed;
        const char* command;
    } cases[] = {
        {"a|b&c>d;e", "PRINT a|b&c>d;e"},
        {"x & echo hi > out.txt; exit", "PRINT x & echo hi > out.txt; exit"},
        {"", "PRINT "},
    };
    const fs::path disk = viewDisk();
    const Dump start = startScreen(disk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets its own target drive, so a file left by one name cannot affect the check
        // on the next.
        TargetDrive target = targetDrive(disk, {});
        std::string script = viewItem(7);
        // The empty name sends no type line at all, just Enter at the prompt.
        if (*c.typed) script += std::string("type ") + c.typed + "\n";
        // The x answers the request for a key on the text screen, and the last Esc then ends the
        // program from the main screen.
        script += "key enter\ndump text.txt\nkey x\ndump after.pgm\nkey esc\n";
        const RunResult r = runProgram(script, target.options);
        EXPECT_EQ(r.status, 0);
        // The whole name must stay in one entry. Were it split at | & > or ; the list would hold
        // more commands or a shorter one.
        EXPECT_EQ(commandLines(r), std::vector<std::string>{c.command}) << "one command, nothing else run";
        const auto lines = loadTextDump(r.dir / "text.txt");
        ASSERT_EQ(lines.size(), 25u);
        std::string heading = std::string("PRINT FILE: ") + c.typed;
        // Blanks at the end are cut from both sides, since a screen row is padded: for the empty
        // name the heading becomes "PRINT FILE:". On an all-blank row npos + 1 wraps to 0, which
        // gives an empty string.
        heading.erase(heading.find_last_not_of(' ') + 1);
        EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of(' ') + 1), heading);
        // PRINT answers about the whole name, taken as one file.
        if (*c.typed) {
            EXPECT_NE(lines[1].find(c.typed), std::string::npos) << lines[1];
        }
        // The interpreter's answer, then the way back.
        std::string screen;
        // The rows are joined so that the messages are found whichever row they land on.
        for (const auto& l : lines) screen += l + "\n";
        EXPECT_NE(screen.find("Type any key to return to the"), std::string::npos) << screen;
        EXPECT_NE(screen.find("TORV2 Drivers Utility..."), std::string::npos) << screen;
        // No file appeared anywhere: on C: nor on the driver disk.
        EXPECT_TRUE(fs::is_empty(target.root));
        // These are names that a > in the typed text could create if it were taken as a
        // redirection; both spellings of out.txt are checked because the host may tell upper and
        // lower case apart.
        EXPECT_FALSE(fs::exists(disk / "out.txt") || fs::exists(disk / "OUT.TXT") || fs::exists(disk / "d;e"));
        // The main screen is back as after start.
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, start.pixels);
        const auto modes = std::count(r.trace.begin(), r.trace.end(), std::string("mode 12h"));
        // The graphics mode is set once at the start and once on the way back from the text
        // screen.
        EXPECT_EQ(modes, 2);
    }
}

TEST(printFile, esc_at_the_prompt_prints_nothing) {
    const fs::path disk = viewDisk();
    const RunResult r = runProgram(viewItem(7) + "type NOTES.TXT\nkey esc\ndump after.pgm\nkey esc\n", {{}, disk});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(commandLines(r).empty());
    // Printing would switch to the text screen as well and add a second entry, so a count of one
    // shows that the prompt was left without it.
    EXPECT_EQ(std::count(r.trace.begin(), r.trace.end(), std::string("mode 03h")), 1) << "only the exit's";
    EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, startScreen(disk).pixels);
}

}  // namespace
