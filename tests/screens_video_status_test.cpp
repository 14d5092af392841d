// The VIDEO STATUS page, opened with Alt-S on machines with different refresh
// registers, memory, display codes and BIOS vectors; the whole upper work area
// is compared with the page painted from the font tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screens_support.h"

namespace {

using namespace screens_test;
using testing_support::loadDump;
using testing_support::runProgram;

// The values of one page, top to bottom; an empty text leaves its place empty.
struct Values {
    // The cases below fill this struct by position, and all the members are strings. Changing
    // their order would compile and silently put texts on the wrong rows.
    std::string memory;
    std::string mode54, mode55, mode58, mode5C, mode5D, mode5F;
    std::string primary, secondary;
    std::string bios;
};

// Paints the fixed labels first, then the values in one column at x 311. The longest reach of a
// label is that of the monitor heading, 85 + 26 * 8 = 293, so labels and values do not touch.
Canvas videoStatusPage(const Values& v) {
    Canvas c = clearedUpperWorkArea();
    c.text(74, 75, "TORV2/VIDEO STATUS:", 14, 0);
    c.text(105, 85, "Available Video Memory:", 15);
    c.text(126, 85, "State of Extended Modes:", 15);
    c.text(145, 95, "Mode 54 (132x43):", 15);
    c.text(160, 95, "Mode 55 (132x25):", 15);
    c.text(175, 95, "Mode 58 (800x600x16):", 15);
    c.text(190, 95, "Mode 5C (800x600x256):", 15);
    c.text(205, 95, "Mode 5D (1024x768x16):", 15);
    c.text(220, 95, "Mode 5F (640x480x256):", 15);
    c.text(250, 85, "Two Monitor Configuration:", 15);
    c.text(270, 95, "Primary Display:", 15);
    c.text(285, 95, "Secondary Display:", 15);
    c.text(305, 85, "Active Video BIOS:", 15);
    // Pairs each value with the y of its label, so a label that moves needs the same change here.
    // The pointers refer to the caller's strings and are used only while v is alive.
    const std::pair<int, const std::string*> values[] = {
        {105, &v.memory}, {145, &v.mode54}, {160, &v.mode55},  {175, &v.mode58},    {190, &v.mode5C},
        {205, &v.mode5D}, {220, &v.mode5F}, {270, &v.primary}, {285, &v.secondary}, {305, &v.bios},
    };
    // An empty text paints nothing, so the comparison demands bare background there: a stray word
    // beside a label is a difference.
    for (const auto& [y, text] : values) c.text(y, 311, *text, 15);
    return c;
}

// The cases vary the bit pairs of two registers. In R9, mode 58 reads bits 1-0 and mode 5C bits
// 7-6, with 5D and 5F in between: 96h is 10 01 01 10, so 58 and 5C get 10b and the other two 01b.
// Modes 54 and 55 share the top two bits of RA, where 40h gives 60Hz with two fonts, 80h gives
// 70Hz with two fonts, and both 00h and C0h give 70Hz with one font.
TEST(showVideoStatus, reports_registers_memory_displays_and_bios) {
    struct Case {
        const char* what;
        // A setting that is not named keeps its default, which the first case spells out in full.
        // The memory code is the register sr0f shifted right by three: 10h gives 2 and 48h gives
        // 9, and both count as 256 KB.
        std::vector<std::string> settings;
        // Of the two dcc codes the first is the primary display and the second the secondary:
        // 01,0C reads as MDA and an MCGA with colour display. Segments C000h and E000h are
        // reported as ROM with their address, while C800h, E800h and 0000h count as RAM.
        Values values;
    } cases[] = {
        {"defaults: RA 00h, R9 00h on 512 KB, VGA colour alone, ROM at C000h",
         {},
         {"512k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "56Hz.", "44Hz, Interlaced.", "60Hz.",
          "VGA with color display.", "no display.", "ROMBIOS at C000h."}},
        {"RA 40h; R9 96h: 58 field 10b, 5D 01b, 5F 01b, 5C 10b",
         {"sr0a=40", "sr09=96", "dcc=0A,08", "bios_segment=E000"},
         {"512k.", "60Hz, two fonts.", "60Hz, two fonts.", "72Hz.", "72Hz.", "60Hz.", "72Hz.", "",
          "VGA with color display.", "ROMBIOS at E000h."}},
        {"RA 80h; R9 69h: 58 field 01b, 5D 10b, 5F 10b, 5C 01b",
         {"sr0a=80", "sr09=69", "dcc=01,0C", "bios_segment=C800"},
         {"512k.", "70Hz, two fonts.", "70Hz, two fonts.", "60Hz.", "60Hz.", "70Hz.", "60Hz.", "MDA.",
          "MCGA with color display.", "RAMBIOS."}},
        {"RA C0h; R9 FFh: every field 11b",
         {"sr0a=C0", "sr09=FF", "dcc=07,0B", "bios_segment=E800"},
         {"512k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "56Hz.", "44Hz, Interlaced.", "60Hz.",
          "VGA with monochrome display.", "MCGA with monochrome display.", "RAMBIOS."}},
        {"256 KB: mode 58 still reads its field, the others are not available",
         {"video_memory=256", "sr09=FE", "sr0a=40", "dcc=05,03"},
         {"256k.", "60Hz, two fonts.", "60Hz, two fonts.", "72Hz.", "Not Available.", "Not Available.",
          "Not Available.", "EGA with monochrome display.", "EGA with ECD display.", "ROMBIOS at C000h."}},
        {"memory code 2 counts as 256 KB",
         {"sr0f=10", "sr09=01"},
         {"256k.", "70Hz, one font.", "70Hz, one font.", "60Hz.", "Not Available.", "Not Available.", "Not Available.",
          "VGA with color display.", "no display.", "ROMBIOS at C000h."}},
        {"the upper bits of the memory register stay in the code: 48h gives 9, not 1",
         {"sr0f=48"},
         {"256k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "Not Available.", "Not Available.", "Not Available.",
          "VGA with color display.", "no display.", "ROMBIOS at C000h."}},
        {"display codes 04h, 02h",
         {"dcc=04,02"},
         {"512k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "56Hz.", "44Hz, Interlaced.", "60Hz.",
          "EGA with CD display.", "CGA.", "ROMBIOS at C000h."}},
        {"display code 06h; 09h, 0Dh and FFh have no text",
         {"dcc=06,09"},
         {"512k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "56Hz.", "44Hz, Interlaced.", "60Hz.", "PGC.", "",
          "ROMBIOS at C000h."}},
        {"display codes above 0Ch leave both places empty",
         {"dcc=0D,FF", "bios_segment=0000"},
         {"512k.", "70Hz, one font.", "70Hz, one font.", "56Hz.", "56Hz.", "44Hz, Interlaced.", "60Hz.", "", "",
          "RAMBIOS."}},
    };
    for (const Case& c : cases) {
        testing_support::RunOptions options;
        // Every case starts the program anew with its own machine, so no register value carries
        // over to the next.
        options.args = machine(c.settings);
        const auto run = runProgram("key alt+s\ndump status.pgm\nkey esc\n", options);
        EXPECT_EQ(run.status, 0) << c.what;
        const Dump page = loadDump(run.dir / "status.pgm");
        EXPECT_EQ(differences(page, videoStatusPage(c.values), UPPER_X1, UPPER_Y1, UPPER_X2, UPPER_Y2), "") << c.what;
    }
}

// The settings give a page with an empty primary display, where remains of the help page would
// show. The third opening goes straight over the status page itself, and must change nothing on
// the whole screen.
TEST(showVideoStatus, opening_twice_repaints_the_same_page) {
    // The help page in between covers the work area, so the second opening must repaint it all.
    const auto run = runProgram(
        "key alt+s\ndump first.pgm\nkey alt+h\nkey alt+s\ndump second.pgm\nkey alt+s\ndump third.pgm\nkey esc\n",
        withArgs(machine({"sr09=96", "dcc=0A,08"})));
    const Dump first = loadDump(run.dir / "first.pgm");
    EXPECT_EQ(differences(first, loadDump(run.dir / "second.pgm"), 0, 0, 639, 479), "");
    EXPECT_EQ(differences(first, loadDump(run.dir / "third.pgm"), 0, 0, 639, 479), "");
}

}  // namespace
