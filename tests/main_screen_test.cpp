// The main screen as the user sees it, the lower band with SYSTEM STATUS, and the main
// loop's clicks and keys, through headless runs of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/ui_glyphs.h"
#include "support/ui_machine.h"

using testing_support::pixelDifferences;
using testing_support::toneLines;

namespace {

using testing_support::Dump;
using testing_support::loadDump;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::RunResult;

constexpr int STILL_RUNNING = 3;  // the script ended while the program was running
constexpr char EXIT_LINE[] = "Exiting TORV2 DRIVERS UTILITY  v.1.10";

// The returned function refers to the dump instead of holding a copy, so the dump must outlive it.
glyphs::PixelAt pixelsOf(const Dump& d) {
    return [&d](int x, int y) { return static_cast<int>(d.at(x, y)); };
}

// Gives an empty string when the text matches, otherwise what differs, which the failing check
// then prints. Here y comes before x, the reverse of Dump::at and filled. A background of -1
// leaves the pixels around the letters unchecked.
std::string text(const Dump& d, int y, int x, const std::string& s, int colour, int height, int background) {
    return glyphs::compareText(pixelsOf(d), y, x, s, colour, 1, height, background);
}

// The main screen right after start, dumped once for all tests of this file.
const Dump& mainScreen() {
    // The run happens at the first call, inside whichever test asks first, and a failure is
    // reported there. Later tests get the same dump without a new run, which is why each of them
    // checks valid() for itself.
    static const Dump dump = [] {
        RunResult r = runProgram("dump main.pgm\n");
        EXPECT_EQ(r.status, STILL_RUNNING) << r.err;
        return loadDump(r.dir / "main.pgm");
    }();
    return dump;
}

TEST(drawMainScreen, fills_every_region_of_the_layout) {
    const Dump& d = mainScreen();
    ASSERT_TRUE(d.valid());
    // Both corners belong to the rectangle, so 0, 0, 639, 0 is one full row of 640 pixels.
    // Neighbouring entries meet without a gap where an edge matters: the panel outline ends at x
    // 623 and the shadow starts at 624.
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint8_t colour;
    } cases[] = {
        {"background outline top", 0, 0, 639, 0, 15},
        {"background outline bottom", 0, 479, 639, 479, 15},
        {"background outline left", 0, 0, 0, 479, 15},
        {"background outline right", 639, 0, 639, 479, 15},
        {"background above the panel", 1, 1, 638, 8, 5},
        {"background left of the panel", 1, 1, 9, 478, 5},
        {"background right of the shadow", 630, 1, 638, 478, 5},
        {"background above the shadow's right part", 624, 1, 638, 18, 5},
        {"background below the shadow", 1, 451, 638, 478, 5},
        {"background left of the shadow's lower part", 1, 445, 21, 478, 5},
        {"shadow right of the panel", 624, 19, 629, 450, 6},
        {"shadow below the panel", 22, 445, 629, 450, 6},
        {"panel outline top", 10, 9, 623, 9, 15},
        {"panel outline bottom", 10, 444, 623, 444, 15},
        {"panel outline left", 10, 9, 10, 444, 15},
        {"panel outline right", 623, 9, 623, 444, 15},
        {"rim top", 11, 10, 622, 13, 3},
        {"rim left", 11, 10, 14, 443, 3},
        {"rim right", 619, 10, 622, 443, 3},
        {"rim bottom left of the divider", 11, 440, 310, 443, 3},
        {"rim bottom right of the divider", 312, 440, 622, 443, 3},
        {"the divider runs into the rim", 311, 350, 311, 443, 15},
        {"strip right of the close box", 36, 14, 39, 35, 3},
        {"strip below the title", 15, 35, 618, 38, 3},
        {"close box face", 18, 17, 32, 31, 7},
        {"close box white top", 19, 14, 31, 16, 15},
        {"close box white left", 15, 19, 17, 31, 15},
        {"close box dark bottom", 19, 32, 31, 34, 8},
        {"close box dark right", 33, 19, 35, 31, 8},
        {"title area left of the title", 40, 14, 200, 34, 2},
        {"title area between title and version", 377, 14, 392, 34, 2},
        {"title area right of the version", 441, 14, 618, 34, 2},
        {"title area above the texts", 40, 14, 618, 16, 2},
        {"title area below the texts", 40, 33, 618, 34, 2},
        {"frame top", 15, 39, 618, 39, 15},
        {"frame left", 15, 39, 15, 350, 15},
        {"frame right", 618, 39, 618, 350, 15},
        {"menu bar left of the buttons", 16, 40, 30, 62, 7},
        {"menu bar between the buttons and the pictures", 276, 40, 545, 62, 7},
        {"menu buttons' red border top", 31, 40, 275, 40, 4},
        {"menu buttons' red border bottom", 31, 62, 275, 62, 4},
        {"menu buttons' red border left", 31, 40, 31, 62, 4},
        {"menu buttons' red border right", 275, 40, 275, 62, 4},
        {"menu-bar line", 16, 63, 617, 63, 15},
        {"upper work area", 16, 64, 617, 349, 2},
        {"lower band line", 16, 350, 617, 350, 15},
    };
    // EXPECT instead of ASSERT lets the loop go on, so one run names every region that is wrong.
    for (const Case& c : cases) EXPECT_TRUE(d.filled(c.x1, c.y1, c.x2, c.y2, c.colour)) << c.what;
}

TEST(drawMainScreen, draws_the_title_and_menu_bar_texts_from_the_rom_font) {
    const Dump& d = mainScreen();
    ASSERT_TRUE(d.valid());
    // The trailing blank is part of the check: 22 characters of 8 pixels cover x 201 to 376, and
    // the plain title area tested above starts again at 377. The version's six characters end at
    // 440 in the same way.
    EXPECT_EQ(text(d, 17, 201, "TORV2 DRIVERS UTILITY ", 15, 16, 2), "");
    EXPECT_EQ(text(d, 17, 393, "v.1.10", 15, 16, 2), "");
    // The labels' lowest rows reach the buttons' dark lower band: there only the bits are checked.
    struct Label {
        // The first letter has a colour of its own, so each label is checked in two parts, the
        // second starting 8 pixels further on: V at 57, IEW at 65.
        int x;
        const char* s;
        int colour;
    } labels[] = {{57, "V", 4}, {65, "IEW", 0}, {138, "C", 4}, {146, "OPY", 0}, {219, "H", 4}, {227, "ELP", 0}};
    for (const Label& l : labels) {
        EXPECT_EQ(text(d, 45, l.x, l.s, l.colour, 16, -1), "") << l.s;
        // A label covers y 45 to 60, and the dark band starts at 59. Rows below 58 are reported as
        // face colour 7, so the second comparison can check the background of the upper rows
        // without tripping over the band.
        const glyphs::PixelAt upperRows = [&d](int x, int y) { return y <= 58 ? int(d.at(x, y)) : 7; };
        EXPECT_EQ(glyphs::compareText(upperRows, 45, l.x, l.s, l.colour, 1, 16, 7), "") << l.s;
    }
    // These are the left edges of the three buttons, 81 pixels apart. The spans start and end a
    // few pixels inside the button, leaving the corners of its bevel out.
    for (int x1 : {32, 113, 194}) {
        EXPECT_TRUE(d.filled(x1 + 3, 44, x1 + 77, 44, 7)) << x1;  // face above the label
        EXPECT_TRUE(d.filled(x1 + 5, 41, x1 + 75, 43, 15)) << x1;
        EXPECT_TRUE(d.filled(x1 + 5, 59, x1 + 75, 61, 8)) << x1;
    }
}

TEST(drawMainScreen, draws_the_three_picture_buttons_and_the_lit_lamp) {
    const Dump& d = mainScreen();
    ASSERT_TRUE(d.valid());
    // The pictures stand 24 pixels apart, with white left edges at x 546, 570 and 594. Small spots
    // are sampled from each one instead of comparing every pixel.
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint8_t colour;
    } cases[] = {
        {"directory: white left edge", 594, 40, 594, 62, 15},
        {"directory: white page", 597, 42, 604, 45, 15},
        {"directory: black corners", 595, 62, 595, 62, 0},
        {"directory: black corner", 617, 41, 617, 41, 0},
        {"directory: grey dot", 617, 46, 617, 46, 7},
        {"directory: grey dot", 611, 53, 611, 53, 7},
        {"directory: grey stem", 606, 57, 606, 61, 7},
        {"directory: grey disc", 605, 50, 607, 52, 7},
        {"clock: white left edge", 570, 40, 570, 62, 15},
        {"clock: black corner", 571, 40, 571, 40, 0},
        {"clock: black corner", 593, 62, 593, 62, 0},
        {"clock: blue dial", 575, 53, 578, 56, 9},
        {"clock: red centre", 582, 51, 582, 51, 4},
        {"clock: hour mark 12", 582, 42, 582, 43, 14},
        {"clock: hour mark 6", 582, 59, 582, 60, 14},
        {"clock: hour mark 9", 573, 51, 574, 51, 14},
        {"clock: hour mark 3", 590, 51, 591, 51, 14},
        {"clock: hand start", 583, 50, 583, 50, 15},
        {"clock: hand end", 587, 43, 587, 43, 15},
        {"clock: hand start", 583, 52, 583, 52, 15},
        {"clock: hand end", 587, 56, 587, 56, 15},
        {"beep: white left edge", 546, 40, 546, 62, 15},
        {"beep: beige left", 547, 40, 550, 62, 13},
        {"beep: beige right", 566, 40, 569, 62, 13},
        {"beep: beige below the lamp", 547, 61, 569, 62, 13},
        {"beep: lamp border top", 551, 55, 565, 55, 0},
        {"beep: lamp border bottom", 551, 60, 565, 60, 0},
        {"beep: lamp border left", 551, 55, 551, 60, 0},
        {"beep: lamp border right", 565, 55, 565, 60, 0},
        {"beep: lamp lit", 552, 56, 564, 59, 10},
    };
    for (const Case& c : cases) EXPECT_TRUE(d.filled(c.x1, c.y1, c.x2, c.y2, c.colour)) << c.what;
    // The music note, code 14 of the 16-high font, black on beige; its last row meets the lamp border.
    const glyphs::PixelAt noteRows = [&d](int x, int y) { return y == 55 ? 13 : int(d.at(x, y)); };
    // The glyph covers y 40 to 55. Row 55 is given as beige 13 in place of the border's black, so
    // the comparison expects no ink of the note there.
    EXPECT_EQ(glyphs::compareText(noteRows, 40, 554, "\x0E", 0, 1, 16, 13), "");
}

TEST_ON(drawLowerPanel, ToolkitMachine, draws_the_four_buttons_and_the_status_panel) {
    const Dump& d = mainScreen();
    ASSERT_TRUE(d.valid());
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint8_t colour;
    } cases[] = {
        {"band left of EXIT", 16, 351, 21, 438, 3},
        {"band between VIDEO STATUS and the divider", 299, 351, 310, 438, 3},
        {"band above the buttons", 16, 351, 310, 357, 3},
        {"panel right of the divider", 312, 351, 617, 352, 3},
        {"frame's lower sides are cyan", 15, 351, 15, 439, 3},
        {"EXIT face left of the door", 25, 361, 44, 422, 7},
        {"EXIT door top", 47, 369, 75, 369, 0},
        {"EXIT doorway", 66, 385, 73, 405, 0},
        {"DOS SHELL blue square", 159, 370, 173, 381, 1},
        {"DOS SHELL cyan square", 144, 401, 158, 405, 3},
        {"DOS SHELL red square", 113, 380, 143, 391, 4},
        {"SETMODE face", 187, 361, 196, 435, 7},
        {"VIDEO STATUS casing", 232, 380, 235, 400, 13},
        {"VIDEO STATUS screen", 240, 380, 276, 400, 0},
        {"VIDEO STATUS screen bevel white", 239, 402, 277, 402, 15},
        {"VIDEO STATUS screen bevel grey", 240, 378, 276, 378, 7},
    };
    for (const Case& c : cases) EXPECT_TRUE(d.filled(c.x1, c.y1, c.x2, c.y2, c.colour)) << c.what;

    // The position is y first here, unlike in the rectangles above. Words are split where the
    // colour changes, and SETMODE runs downwards, one letter every 10 rows from y 364, with its M
    // in colour 4. The height of 8, 14 or 16 chooses the font.
    struct Text {
        int y, x;
        const char* s;
        int colour, height, background;
    } texts[] = {
        {425, 47, "EXIT", 0, 8, 7},
        {392, 117, "DOS", 15, 8, 4},
        {416, 133, "D", 4, 8, 7},
        {416, 141, "OS", 0, 8, 7},
        {425, 125, "SHELL", 0, 8, 7},
        {364, 197, "S", 0, 8, 7},
        {374, 197, "E", 0, 8, 7},
        {384, 197, "T", 0, 8, 7},
        {394, 197, "M", 4, 8, 7},
        {404, 197, "O", 0, 8, 7},
        {414, 197, "D", 0, 8, 7},
        {424, 197, "E", 0, 8, 7},
        {418, 240, "VIDEO", 0, 8, 7},
        {426, 236, "S", 4, 8, 7},
        {426, 244, "TATUS", 0, 8, 7},
        {353, 415, "SYSTEM STATUS", 15, 16, 3},
        {369, 323, "Base Memory (KB):", 0, 14, 3},
        {383, 323, "Extended Memory (KB):", 0, 14, 3},
        {397, 323, "EMM Driver:", 0, 14, 3},
        {411, 323, "EMS Memory (KB):", 0, 14, 3},
        {425, 323, "Coprocessor:", 0, 14, 3},
    };
    for (const Text& t : texts) EXPECT_EQ(text(d, t.y, t.x, t.s, t.colour, t.height, t.background), "") << t.s;
}

// The five SYSTEM STATUS values, padded with blanks to the panel's right edge.
void expectStatus(const Dump& d, const std::vector<std::string>& values, const std::string& what) {
    // The rows are 14 apart, the height of the font, and match the labels at x 323 in the test
    // above.
    const int rows[] = {369, 383, 397, 411, 425};
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == "*") continue;
        std::string padded = values[i];
        // Fourteen characters cover x 503 to 614. The added blanks must show as plain background,
        // so remains of a longer value fail, and an empty value demands a blank line. Longer
        // values would be cut here; the longest in use has 13 characters.
        padded.resize(14, ' ');
        EXPECT_EQ(text(d, rows[i], 503, padded, 0, 14, 3), "") << what << ", line " << i + 1;
    }
}

TEST_ON(drawLowerPanel, ToolkitMachine, shows_the_system_status_the_machine_reports) {
    // Each setting is looked at in its own line of the panel. Two values differ from what is set:
    // a base memory of 63 shows as 64, and ems=2048 counts pages of 16 KB, so 2048 x 16 = 32768 is
    // shown. Status 84 leaves the EMS line blank, while 80 to 82 have texts of their own.
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> values;  // "*": not looked at
    } cases[] = {
        {{}, {"640", "3072", "Not Installed", "NA", "Not Installed"}},
        {{"base_memory=640"}, {"640", "*", "*", "*", "*"}},
        {{"base_memory=191"}, {"191", "*", "*", "*", "*"}},
        {{"base_memory=63"}, {"64", "*", "*", "*", "*"}},
        {{"base_memory=575"}, {"575", "*", "*", "*", "*"}},
        {{"extended_memory=65535"}, {"*", "65535", "*", "*", "*"}},
        {{"extended_memory=0"}, {"*", "0", "*", "*", "*"}},
        {{"ems=2048"}, {"*", "*", "Installed", "32768", "*"}},
        {{"ems=status=84"}, {"*", "*", "Installed", "", "*"}},
        {{"ems=status=80"}, {"*", "*", "Installed", "NA, EMM Error", "*"}},
        {{"ems=status=81"}, {"*", "*", "Installed", "NA, EMS Error", "*"}},
        {{"ems=status=82"}, {"*", "*", "Installed", "NA, EMM Busy", "*"}},
        {{"fpu=yes"}, {"*", "*", "*", "*", "Installed"}},
    };
    for (const Case& c : cases) {
        RunOptions options;
        // Every setting needs a --machine of its own before it, so the arguments are added in
        // pairs.
        for (const std::string& s : c.settings) options.args.insert(options.args.end(), {"--machine", s});
        RunResult r = runProgram("dump status.pgm\n", options);
        // The first setting is enough to name the case, as no case has more than one.
        const std::string what = c.settings.empty() ? "defaults" : c.settings[0];
        ASSERT_EQ(r.status, STILL_RUNNING) << what << r.err;
        const Dump d = loadDump(r.dir / "status.pgm");
        ASSERT_TRUE(d.valid()) << what;
        expectStatus(d, c.values, what);
    }
}

TEST(mainLoop, leaves_the_program_by_close_box_exit_button_esc_and_alt_bracket) {
    // The clicks hit opposite corners of the close box (15,14 and 35,34) and of the EXIT button
    // (22,358 and 102,438), so an active area that is one pixel short on a side fails.
    const char* scripts[] = {
        "click 35 34\n", "click 15 14\n", "click 22 358\n", "click 102 438\n", "key esc\n", "code 0:27\n",
    };
    for (const char* script : scripts) {
        RunResult r = runProgram(script);
        // Status 0 means the program ended by itself; had the input been ignored, the script would
        // have run out and given STILL_RUNNING.
        EXPECT_EQ(r.status, 0) << script << r.err;
        EXPECT_NE(r.out.find(EXIT_LINE), std::string::npos) << script << r.out;
    }
}

TEST(mainLoop, ignores_places_and_keys_without_an_action) {
    const Dump& before = mainScreen();
    ASSERT_TRUE(before.valid());
    // Two of these places lie one pixel outside an active area: x 36 is just right of the close
    // box, which ends at 35, and x 275 just right of HELP, which still answers at 274. Together
    // with the corner clicks of the other tests they fix those edges exactly.
    const char* scripts[] = {
        "click 36 34\n",    // the cyan strip beside the close box
        "click 400 50\n",   // the menu bar between the buttons and the pictures
        "click 275 50\n",   // the menu buttons' red border
        "click 300 200\n",  // the work area
        "click 500 400\n",  // the SYSTEM STATUS panel
        "key space\n",           "key up\nkey down\nkey left\nkey right\n", "key f4\nkey home\nkey pgdn\n",
        "key a\nkey z\nkey 1\n", "move 300 200\npress\nwait 3\nrelease\n",
    };
    for (const char* script : scripts) {
        // The dump command follows the input, so it shows the screen after the input was handled,
        // and it can be written only if the program is still running.
        RunResult r = runProgram(std::string(script) + "dump after.pgm\n");
        EXPECT_EQ(r.status, STILL_RUNNING) << script << r.err;
        const Dump after = loadDump(r.dir / "after.pgm");
        ASSERT_TRUE(after.valid()) << script;
        // The whole picture is compared with the one right after start, so even a single changed
        // pixel fails.
        EXPECT_EQ(pixelDifferences(before, after), 0) << script;
        EXPECT_TRUE(toneLines(r).empty()) << script;
    }
}

TEST(toggleBeep, switches_the_lamp_and_sounds_only_when_switched_on) {
    const Dump& before = mainScreen();
    ASSERT_TRUE(before.valid());
    // The lamp starts lit (10), so an odd number of toggles leaves it dark (0) and silent, and an
    // even number lights it again with the two tones. The = key has character code 61, the same
    // number as the scan code of F3.
    struct Case {
        const char* script;
        uint8_t lamp;
        std::vector<std::string> tones;
    } cases[] = {
        {"key f3\n", 0, {}},
        {"key f3\nkey f3\n", 10, {"tone 1000", "tone 800"}},
        {"key =\n", 0, {}},
        {"click 558 50\n", 0, {}},
        {"click 547 40\nclick 569 62\n", 10, {"tone 1000", "tone 800"}},
        // A held button toggles once: the loop waits for its release.
        {"move 558 50\npress\nwait 5\nrelease\nwait 5\n", 0, {}},
    };
    for (const Case& c : cases) {
        RunResult r = runProgram(std::string(c.script) + "dump after.pgm\n");
        EXPECT_EQ(r.status, STILL_RUNNING) << c.script << r.err;
        const Dump after = loadDump(r.dir / "after.pgm");
        ASSERT_TRUE(after.valid()) << c.script;
        // The rectangle is the inside of the lamp without its black border. The two corner clicks
        // of the button must both count: one miss would leave the lamp dark, and two would leave
        // it lit but without tones.
        EXPECT_TRUE(after.filled(552, 56, 564, 59, c.lamp)) << c.script;
        // The lamp alone changes.
        EXPECT_EQ(pixelDifferences(before, after) - pixelDifferences(before, after, 552, 56, 564, 59), 0) << c.script;
        // The lists are compared whole, so a missing tone, an extra one or a wrong order fails,
        // and an empty list demands silence.
        EXPECT_EQ(toneLines(r), c.tones) << c.script;
    }
}

// What each feature of the main loop shows first, told apart by its own marks.
enum class Feature { ViewMenu, CopyMenu, Help, Directory, DateTime, Setmode, VideoStatus, DosShell };

// On the plain main screen this area, 15 by 21 pixels left of the buttons, is grey 7 throughout.
// More than 100 of its 315 pixels in red 4 therefore mean that a menu has been opened.
bool menuTabShown(const Dump& d) { return d.count(16, 41, 30, 61, 4) > 100; }

// A double-height screen title: scale 0 of the 14-high font in colour 14.
bool titleShown(const Dump& d, int y, int x, const std::string& title) {
    return glyphs::compareText(pixelsOf(d), y, x, title, 14, 0, 14, -1).empty();
}

// Tells whether the given feature is the one on the screen. The marks must exclude each other,
// because the test below asks for every feature after every script and expects a single yes.
bool shows(Feature f, const Dump& d, const RunResult& r) {
    // The shell is recognised by its line in the trace, and this has to come before the valid()
    // check: its dump is not a picture and would be turned down there.
    if (f == Feature::DosShell)
        return std::find(r.trace.begin(), r.trace.end(), "run c:\\command.com") != r.trace.end();
    if (!d.valid()) return false;
    // Directory and DateTime open the same box, known by its red row at y 222 and the white one
    // below it, so both need a further mark to be told apart.
    const bool boxOpen = d.filled(36, 222, 594, 222, 4) && d.filled(300, 223, 593, 223, 15);
    switch (f) {
    case Feature::ViewMenu:  // pull-down of seven items down to y 169
        // The menu's white edge at x 189 reaches down to y 170, and at y 200 the work area's
        // colour 2 must still show. The longer COPY menu has white there, so it fails this check,
        // and the VIEW menu fails the next one, which needs white down to 260.
        return menuTabShown(d) && d.filled(189, 64, 189, 170, 15) && d.at(189, 200) == 2;
    case Feature::CopyMenu:  // pull-down of thirteen items down to y 259
        return menuTabShown(d) && d.filled(189, 64, 189, 260, 15);
    case Feature::Help: return titleShown(d, 72, 31, "HELP/ALTERNATE KEYBOARD COMMANDS:");
    case Feature::Directory:
        return boxOpen &&
               text(d, 224, 53, "ENTER NEW PATH & PRESS ENTER, OR PRESS ENTER FOR DEFAULT PATH:", 0, 14, 15).empty();
    case Feature::DateTime:
        // The path prompt of the other box starts at x 53, so no black may stand in x 53 to 125,
        // while the text further right must give more than 100 black pixels.
        return boxOpen && d.count(53, 224, 125, 237, 0) == 0 && d.count(126, 231, 509, 262, 0) > 100;
    case Feature::Setmode: return titleShown(d, 72, 31, "THE SETMODE.EXE PROGRAM:");
    case Feature::VideoStatus: return titleShown(d, 74, 75, "TORV2/VIDEO STATUS:");
    // Already answered at the top of the function; the case is listed so that the switch names
    // every feature.
    case Feature::DosShell: break;
    }
    return false;
}

TEST(mainLoop, starts_each_feature_by_its_button_corners_its_key_and_the_plain_character_of_that_code) {
    // Each feature is started by two opposite corners of its button and by its key. The plain
    // codes equal the scan codes of those keys: Alt+V has 47, which is also the character /, and
    // F1 has 59, the semicolon. The shell has no such row: Alt+D has 32, the blank, which the test
    // of ignored keys expects to do nothing.
    struct Case {
        const char* script;
        Feature feature;
    } cases[] = {
        {"click 32 41", Feature::ViewMenu},
        {"click 112 61", Feature::ViewMenu},
        {"key alt+v", Feature::ViewMenu},
        {"code 47", Feature::ViewMenu},
        {"click 113 41", Feature::CopyMenu},
        {"click 193 61", Feature::CopyMenu},
        {"key alt+c", Feature::CopyMenu},
        {"code 46", Feature::CopyMenu},
        {"click 194 41", Feature::Help},
        {"click 274 61", Feature::Help},
        {"key alt+h", Feature::Help},
        {"code 35", Feature::Help},
        {"click 595 40", Feature::Directory},
        {"click 617 62", Feature::Directory},
        {"key f1", Feature::Directory},
        {"code 59", Feature::Directory},
        {"click 571 40", Feature::DateTime},
        {"click 593 62", Feature::DateTime},
        {"key f2", Feature::DateTime},
        {"code 60", Feature::DateTime},
        {"click 184 358", Feature::Setmode},
        {"click 217 438", Feature::Setmode},
        {"key alt+m", Feature::Setmode},
        {"code 50", Feature::Setmode},
        {"click 218 358", Feature::VideoStatus},
        {"click 298 438", Feature::VideoStatus},
        {"key alt+s", Feature::VideoStatus},
        {"code 31", Feature::VideoStatus},
        {"click 103 358", Feature::DosShell},
        {"click 183 438", Feature::DosShell},
        {"key alt+d", Feature::DosShell},
    };
    for (const Case& c : cases) {
        // The scripts in the table have no line end, so it is added here before the dump command.
        RunResult r = runProgram(std::string(c.script) + "\ndump after.pgm\n");
        // The shell leaves the text screen: its dump is not a picture.
        const Dump after = loadDump(r.dir / "after.pgm");
        // Asking for all the features, not just the expected one, also catches a click that opens
        // a neighbour's screen.
        for (Feature f : {Feature::ViewMenu, Feature::CopyMenu, Feature::Help, Feature::Directory, Feature::DateTime,
                          Feature::Setmode, Feature::VideoStatus, Feature::DosShell}) {
            const bool expected = f == c.feature;
            // A failure prints the feature as its position in the enum, counted from 0 for
            // ViewMenu to 7 for DosShell.
            EXPECT_EQ(shows(f, after, r), expected) << c.script << " feature " << static_cast<int>(f);
        }
    }
}

}  // namespace
