// The application table's dispatch for VIEW and COPY, the README pickers and the picker loop
// that the copy variants share, run from the main screen.
#include <gtest/gtest.h>

#include "support/install_fixture.h"

namespace {

using namespace install_fixture;
using testing_support::loadDump;
using testing_support::runProgram;

// A disk with a README in every folder the VIEW rows may name (FRAMEWK has none) and the
// driver files.
fs::path readmeDisk() {
    std::vector<std::pair<std::string, std::string>> files = {{"README", "the root readme\r\n"}};
    // Rows 1 and 6 choose between two folders each, ACAD386 or ACADDLD and LOTUS2X or LOTUS30, so
    // both folders of a pair need their own README here. Dropping one would leave a picker button
    // with nothing to view.
    for (const char* dir :
         {"WINDOWS", "GEMVP", "WORD50", "WP", "WORDSTAR", "OS2", "ACAD386", "ACADDLD", "LOTUS2X", "LOTUS30"})
        files.push_back({std::string(dir) + "/README", std::string("readme of ") + dir + "\r\n"});
    // The tests below run COPY rows on this same disk, so the driver files lie next to the
    // READMEs.
    for (const auto& f : allDriverFiles()) files.push_back({f, driverBytes(f)});
    return makeDisk(files, "readmes");
}

// The viewer's title on the menu bar.
std::string titleShown(const Dump& d, const std::string& title) { return textAt(d, 44, 65, title, BLACK, 16, GREY); }

// Each case is one whole run: the keys of viewRow, then those of the picker if the row has one,
// then a dump while the viewer is open. The plain-character cases rest on the PC's Alt key values:
// Alt+A is 30, and Alt+2 and Alt+3 are 121 and 122, which are also the codes of y and z. The
// picker compares the bare value, so "key y" opens LOTUS2X just as "key alt+2" does.
TEST(dispatchApplication, view_rows_open_their_readme) {
    struct Case {
        int row;
        const char* pick;  // keys for a README picker
        const char* title;
    } cases[] = {
        {0, "", "WINDOWS\\README"},
        {1, "key alt+a\n", "ACAD386\\README"},
        {1, "key alt+d\n", "ACADDLD\\README"},
        {2, "", "GEMVP\\README"},
        {3, "", "Framework README (with other misc. information)"},
        {4, "", "WORD50\\README"},
        {5, "", "WP\\README"},
        {6, "key alt+2\n", "LOTUS2X\\README"},
        {6, "key alt+3\n", "LOTUS30\\README"},
        {7, "", "WORDSTAR\\README"},
        {8, "", "OS2\\README"},
        // The plain characters with the key values of the Alt keys.
        {1, "code 30\n", "ACAD386\\README"},
        {6, "key y\n", "LOTUS2X\\README"},
        {6, "key z\n", "LOTUS30\\README"},
        // A click on a button.
        {6, "click 230 50\n", "LOTUS30\\README"},
        {1, "click 113 41\n", "ACAD386\\README"},
    };
    // Built once outside the loop; every case starts a new program run on it.
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        // Rows 1 and 6 come up several times, so the trace needs the picker keys as well as the
        // row to tell which case failed.
        SCOPED_TRACE(std::to_string(c.row) + " " + c.pick);
        // The first Esc closes the viewer and the second ends the program from the main screen. An
        // open picker would take one of them and upset that count.
        const RunResult r = runProgram(viewRow(c.row) + c.pick + "dump view.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(beepCount(r), 0) << "no message box";
        const Dump view = loadDump(r.dir / "view.pgm");
        // The comparison returns an empty string when the pixels match, so a failure prints what
        // it found instead of a bare false.
        EXPECT_EQ(titleShown(view, c.title), "");
        // The picker was removed before the viewer opened.
        EXPECT_EQ(view.count(112, 40, 275, 62, 4), 0);
    }
}

// Leaving a picker must bring back the main screen and nothing else. The third case sends the key
// value 27 in its two-part form, which has to leave the picker just as Esc does.
TEST(dispatchApplication, picker_left_with_esc_or_close_box_views_nothing) {
    struct Case {
        int row;
        const char* leave;
    } cases[] = {
        {1, "key esc\n"},
        {6, "click 25 24\n"},
        {6, "code 0:27\n"},
    };
    const fs::path disk = readmeDisk();
    // The reference picture comes from a run that touches nothing, so it shows the main screen
    // exactly as the program first draws it.
    const RunResult start = runProgram("dump start.pgm\nkey esc\n", {{}, disk});
    const Dump startScreen = loadDump(start.dir / "start.pgm");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.leave);
        // Only one Esc follows the dump, and it has to end the program. The leaving key or click
        // must therefore have removed the picker by itself, with no viewer opened behind it.
        const RunResult left = runProgram(viewRow(c.row) + c.leave + "dump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(left.status, 0) << "back in the main loop, where Esc leaves";
        EXPECT_EQ(beepCount(left), 0);
        const Dump after = loadDump(left.dir / "after.pgm");
        // A fatal check, because comparing the pixels of a dump that did not load would say
        // nothing. It ends the whole test, so the remaining cases are skipped too.
        ASSERT_TRUE(after.valid());
        EXPECT_EQ(after.pixels, startScreen.pixels) << "the main screen as before, menu bar redrawn";
    }
}

// The script splits a click into its press and its release and takes a dump after each. The press
// alone must leave the picker standing; the viewer may open only once the button is let go.
TEST(choicePicker, held_button_runs_its_action_on_release) {
    const RunResult r = runProgram(viewRow(1) +
                                       "move 150 50\npress\ndump held.pgm\nrelease\ndump view.pgm\n"
                                       "key esc\nkey esc\n",
                                   {{}, readmeDisk()});
    EXPECT_EQ(r.status, 0);
    const Dump held = loadDump(r.dir / "held.pgm");
    EXPECT_TRUE(held.filled(112, 40, 275, 40, 4)) << "the picker still stands";
    // The viewer's title starts at x 65, left of the picker's frame at x 112. A plain grey strip
    // from 52 to 111 therefore proves that no title has been drawn.
    EXPECT_TRUE(held.filled(52, 40, 111, 62, GREY)) << "no viewer title yet";
    EXPECT_EQ(titleShown(loadDump(r.dir / "view.pgm"), "ACAD386\\README"), "");
}

// The clicks hit the frame's left side (x 112), its top line (y 40), its bottom right corner (275,
// 62) and a point far outside. The Alt+D that follows shows that the picker still takes keys after
// all of them.
TEST(choicePicker, space_and_clicks_beside_the_buttons_do_nothing) {
    // Space is turned into 300, never Alt+D's 20h; the frame lines and the rest of the screen
    // only wait for the release.
    const RunResult r = runProgram(viewRow(1) +
                                       "key space\nclick 112 50\nclick 200 40\nclick 275 62\n"
                                       "click 300 300\ndump still.pgm\nkey alt+d\ndump view.pgm\n"
                                       "key esc\nkey esc\n",
                                   {{}, readmeDisk()});
    EXPECT_EQ(r.status, 0);
    const Dump still = loadDump(r.dir / "still.pgm");
    EXPECT_TRUE(still.filled(112, 40, 275, 40, 4) && still.filled(112, 62, 275, 62, 4)) << "the picker stands";
    EXPECT_TRUE(still.filled(52, 40, 111, 62, GREY)) << "no viewer";
    // Had the space or one of the clicks chosen a button, the dump above would show a viewer, and
    // this Alt+D would have gone to that viewer instead of the picker.
    EXPECT_EQ(titleShown(loadDump(r.dir / "view.pgm"), "ACADDLD\\README"), "");
}

// Rows 9 to 12 lead to the same box from both menus. The difference is the menu bar: COPY writes
// the row's label there before the box appears, while VIEW leaves the bar empty.
TEST(dispatchApplication, future_rows_show_the_not_available_box) {
    struct Case {
        int row;
        bool copy;
        // Null for the VIEW cases, which never read it.
        const char* label;
    } cases[] = {
        {9, false, nullptr},
        {12, false, nullptr},
        {9, true, "P-CAD (future)"},
        {10, true, "VERSACAD (future)"},
        {11, true, "GENERIC CAD (future)"},
        {12, true, "UNIX/XENIX (future)"},
    };
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.copy ? " COPY" : " VIEW"));
        // The first Esc closes the box and the second ends the program.
        const RunResult r =
            runProgram((c.copy ? copyRow(c.row) : viewRow(c.row)) + "dump box.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_GT(beepCount(r), 0);
        const Dump box = loadDump(r.dir / "box.pgm");
        // The box text uses the 14-row font, so its second line stands at 231 + 14 = 245. Text in
        // the work area uses 16-row cells instead.
        EXPECT_EQ(textAt(box, 231, 104, "The driver you've selected is not available at this time.", BLACK, 14, WHITE),
                  "");
        EXPECT_EQ(textAt(box, 245, 104, "It will be included in a future update of the driver disk.", BLACK, 14, WHITE),
                  "");
        if (c.copy)
            EXPECT_EQ(textAt(box, 44, 97, c.label, BLACK, 16, GREY), "");
        else
            EXPECT_TRUE(box.filled(52, 40, 617, 62, GREY)) << "no label";
        // Nothing may reach the command interpreter for a row that has no driver files yet.
        EXPECT_TRUE(commandLines(r).empty());
    }
}

// These rows answer with text in the work area and not with a message box. That is why no beep is
// expected and why a single Esc after the dump is enough to end the program.
TEST(dispatchApplication, copy_rows_without_a_procedure_show_unable_to_copy) {
    struct Case {
        int row;
        // One entry for each screen line, from y 72 down. The number of entries also sets where
        // the empty part of the work area must begin.
        std::vector<std::string> lines;
    } cases[] = {
        {0,
         {"Unable to copy...  The Windows setup program will prompt",
          "you for and copy the driver you want to install.  Please",
          "review the Windows README for information regarding", "driver installation."}},
        {1,
         {"Unable to copy...  You must use the Install program for ACAD386 or",
          "ACADDLD, located in their respective directories (on the driver's",
          "disk).  Please review the README's for information regarding",
          "driver installation for ACAD386 or ACADDLD."}},
        {3,
         {"Unable to copy...  The Framework II or III setup programs will",
          "prompt you for and copy the driver you want to install.",
          "Please review the Framework README for information regarding", "driver installation."}},
        {8, {"Unable to copy...  Please review the OS2 README for information ", "regarding OS2 installation."}},
    };
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const RunResult r = runProgram(copyRow(c.row) + "dump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(beepCount(r), 0);
        EXPECT_TRUE(commandLines(r).empty());
        const Dump d = loadDump(r.dir / "after.pgm");
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(textAt(d, 72 + 16 * static_cast<int>(i), 31, c.lines[i], WHITE, 16, WORK), "") << i;
        // The first row under the text: four lines end at 72 + 64 = 136 and the two lines of row 8
        // at 104. From there down the work area must be plain, so a surplus line would be noticed.
        const int below = 72 + 16 * static_cast<int>(c.lines.size());
        EXPECT_TRUE(d.filled(16, below, 617, 349, WORK));
    }
}

// Row 4 goes straight to its prompt and keeps its label. Row 7 opens no picker either but shows no
// label, so it gets a branch of its own that expects the whole bar to be grey.
TEST(dispatchApplication, copy_label_only_for_rows_that_start_no_picker) {
    struct Case {
        int row;
        const char* label;  // null: none
    } cases[] = {
        {2, nullptr}, {5, nullptr}, {6, nullptr}, {7, nullptr}, {4, "MICROSOFT WORD"},
    };
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // One Esc leaves the picker or the path prompt, whichever the row has opened, and the next
        // one ends the program.
        const RunResult r = runProgram(copyRow(c.row) + "dump open.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        const Dump d = loadDump(r.dir / "open.pgm");
        if (c.label) {
            EXPECT_EQ(textAt(d, 44, 97, c.label, BLACK, 16, GREY), "");
        } else if (c.row == 7) {
            EXPECT_TRUE(d.filled(52, 40, 617, 62, GREY));
        } else {
            // A picker stands on the menu bar; left and right of its frame there is nothing.
            EXPECT_TRUE(d.filled(52, 40, 111, 62, GREY));
            // The frame ends at x 275, so a label starting at x 97 and running on behind the
            // picker would show up on one side of it.
            EXPECT_TRUE(d.filled(276, 40, 617, 62, GREY));
            EXPECT_TRUE(d.filled(112, 40, 275, 40, 4) && d.filled(112, 62, 275, 62, 4)) << "the picker frame";
        }
    }
}

// A caption is checked in pieces because its hot key letter is drawn in colour 4 and the rest in
// colour 0. Characters are 8 pixels wide, which fixes the positions: "ACAD" at 207 takes four
// cells, so the red "D" stands at 239 and "LD" at 247.
TEST(choicePicker, copy_pickers_draw_their_captions) {
    struct Part {
        const char* text;
        // The left edge of the piece's first character, in screen pixels.
        int x, colour;
    };
    struct Case {
        const char* what;
        std::string keys;
        std::vector<Part> parts;
    } cases[] = {
        {"WordPerfect", copyRow(5), {{"5", 141, 4}, {".0", 149, 0}, {"5.", 223, 0}, {"1", 239, 4}}},
        {"Lotus", copyRow(6), {{"2", 141, 4}, {".X", 149, 0}, {"3", 223, 4}, {".0", 231, 0}}},
        {"GEM or Ventura", copyRow(2), {{"G", 141, 4}, {"EM", 149, 0}, {"V", 207, 4}, {"ENTURA", 215, 0}}},
        {"GEM resolution",
         copyRow(2) + "key alt+g\n",
         {{"8", 125, 4}, {"00x600", 133, 0}, {"1", 203, 4}, {"024x768", 211, 0}}},
        {"AutoCAD README",
         viewRow(1),
         {{"A", 125, 4}, {"CAD386", 133, 0}, {"ACAD", 207, 0}, {"D", 239, 4}, {"LD", 247, 0}}},
        {"Lotus README", viewRow(6), {{"2", 141, 4}, {".X", 149, 0}, {"3", 223, 4}, {".0", 231, 0}}},
    };
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the GEM resolution case a second picker is open, yet two Escs still suffice, because
        // leaving it does not return to the first one.
        const RunResult r = runProgram(c.keys + "dump picker.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        const Dump d = loadDump(r.dir / "picker.pgm");
        ASSERT_TRUE(d.valid());
        // The face of each raised button, under its caption; the bottom two rows of the
        // caption cells lie on the button's shadow line (colour 8).
        const int face = d.at(120, 50);
        // A caption cell covers rows 45 to 60, so rows 59 and 60 fall on the shadow. Reading
        // colour 8 there as the face colour lets the glyph comparison see an even background;
        // above row 59 a pixel of colour 8 still counts as a mismatch.
        const auto onFace = [&d, face](int x, int y) { return y >= 59 && d.at(x, y) == 8 ? face : d.at(x, y); };
        for (const Part& p : c.parts)
            EXPECT_EQ(glyphs::compareText(onFace, 45, p.x, p.text, p.colour, 1, 16, face), "") << p.text;
        EXPECT_TRUE(d.filled(112, 40, 112, 62, 4) && d.filled(275, 40, 275, 62, 4)) << "the frame's sides";
    }
}

// The Alt values shared with plain characters are 120 for Alt+1 (x), 121 for Alt+2 (y), 122 for
// Alt+3 (z), 124 for Alt+5, 127 for Alt+8 (DEL), 34 for Alt+G and 47 for Alt+V. The two clicks
// test the outermost pixels: 274, 61 lies just inside the frame's corner at 275, 62, and y 41 just
// under its top line.
TEST(choicePicker, plain_characters_act_like_the_alt_keys) {
    struct Case {
        const char* what;
        std::string keys;
        const char* line1;  // the explanation shown
        // Set only where the first line cannot tell the choices apart: both GEM resolutions begin
        // with the same sentence, and only the file name in the second line differs. Null skips
        // the check.
        const char* line2;
    } cases[] = {
        {"| in WordPerfect", copyRow(5) + "code 124\n",
         "WordPerfect 5.0 driver files will be copied to your WordPerfect", nullptr},
        {"x in WordPerfect", copyRow(5) + "key x\n", "WordPerfect 5.1 driver files will be copied to your WordPerfect",
         nullptr},
        {"y in Lotus", copyRow(6) + "key y\n", "LOTUS 2.X driver files will be copied to your LOTUS", nullptr},
        {"z in Lotus", copyRow(6) + "key z\n", "LOTUS 3.0 driver files will be copied to your LOTUS", nullptr},
        {"/ in GEM or Ventura", copyRow(2) + "code 47\n",
         "The following files will be copied to your VENTURA directory:", nullptr},
        {"\" then DEL", copyRow(2) + "code 34\ncode 127\n", "The following files will be copied to your GEM directory:",
         "SDT8600.VGA... Make sure that DISK 1 is inserted at this time."},
        {"\" then x", copyRow(2) + "code 34\nkey x\n", "The following files will be copied to your GEM directory:",
         "SDT1024.VGA... Make sure that DISK 1 is inserted at this time."},
        {"a click on button 2 of WordPerfect", copyRow(5) + "click 274 61\n",
         "WordPerfect 5.1 driver files will be copied to your WordPerfect", nullptr},
        {"a click on button 1 of the GEM resolution", copyRow(2) + "key alt+g\nclick 193 41\n",
         "The following files will be copied to your GEM directory:",
         "SDT8600.VGA... Make sure that DISK 1 is inserted at this time."},
    };
    const fs::path disk = readmeDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The explanation appears before a path is entered, so the dump needs no target drive. The
        // Escs then abort the entry and end the program.
        const RunResult r = runProgram(c.keys + "dump prompt.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        const Dump d = loadDump(r.dir / "prompt.pgm");
        EXPECT_EQ(textAt(d, 72, 31, c.line1, WHITE, 16, WORK), "");
        if (c.line2) {
            EXPECT_EQ(textAt(d, 88, 31, c.line2, WHITE, 16, WORK), "");
        }
    }
}

// Alt+G replaces the GEM or Ventura picker with the one for the resolution. Leaving that second
// picker must not bring the first one back, or the only Esc after the dump would be spent on it.
TEST(choicePicker, esc_in_the_gem_resolution_picker_ends_the_chain) {
    const fs::path disk = readmeDisk();
    const RunResult start = runProgram("dump start.pgm\nkey esc\n", {{}, disk});
    struct Case {
        const char* leave;
    } cases[] = {{"key esc\n"}, {"click 20 20\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        // Back in the main loop after one leave: the next Esc ends the program.
        const RunResult r = runProgram(copyRow(2) + "key alt+g\n" + c.leave + "dump after.pgm\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(commandLines(r).empty());
        // The comparison covers the whole screen, so a leftover of either picker would fail it.
        EXPECT_EQ(loadDump(r.dir / "after.pgm").pixels, loadDump(start.dir / "start.pgm").pixels);
    }
}

}  // namespace
