// Start-up checks and exit, end to end through the headless runner.
#include <gtest/gtest.h>

#include "support/run.h"

using testing_support::RunOptions;
using testing_support::runProgram;

namespace {

// Outputs are compared whole, so these texts hold every byte: a normal exit ends at the newline, a
// refusal adds the bell.
constexpr char EXIT_LINE[] = "Exiting TORV2 DRIVERS UTILITY  v.1.10\n";
constexpr char NOT_FOUND[] = "Aborting TORV2 DRIVERS UTILITY  v.1.10\nTORV2 not found!\n\a";
// Unlike NOT_FOUND, both display refusals begin with two newlines; no mode set has cleared the
// screen before them.
constexpr char CGA[] =
    "\n\nAborting TORV2 DRIVERS UTILITY  v.1.10\n"
    "The drivers utility can not be run with a CGA card in the system!\n\a";
constexpr char MONO[] =
    "\n\nAborting TORV2 DRIVERS UTILITY  v.1.10\n"
    "The drivers utility can not be run on a monochrome card!\n"
    "Type MODE CO80 at the DOS prompt and retry.\n\a";

// Each setting gets its own --machine in front, so two settings give four arguments, in the order
// listed.
RunOptions machine(std::initializer_list<const char*> settings) {
    RunOptions o;
    for (const char* s : settings) {
        o.args.push_back("--machine");
        o.args.push_back(s);
    }
    return o;
}

}  // namespace

// Tries both sides of the search's end: in segments C000 and E000 a signature at offset 0100h
// still starts the program, one at 0101h is refused.
TEST(startUp, signature_search_finds_or_refuses) {
    struct Case {
        std::initializer_list<const char*> settings;
        bool starts;
    } cases[] = {
        {{"signature=C000:0100"}, true},   // offset 256, the last one searched
        {{"signature=C000:0101"}, false},  // one past it
        {{"signature=E000:0000"}, true},
        {{"signature=E000:0100"}, true},
        {{"signature=E000:0101"}, false},
        {{"signature=none"}, false},
        // "TORV" followed by another byte does not stop the search; the later full match counts.
        {{"signature=C000:0080", "rom_text=C000:0010:TORVX"}, true},
        {{"signature=none", "rom_text=C000:0010:TORV3"}, false},
    };
    for (const auto& c : cases) {
        auto r = runProgram("key esc\n", machine(c.settings));
        std::string where = *c.settings.begin();
        if (c.starts) {
            EXPECT_EQ(r.status, 0) << where;
            EXPECT_EQ(r.out, EXIT_LINE) << where;
        } else {
            EXPECT_EQ(r.status, 1) << where;
            EXPECT_EQ(r.out, NOT_FOUND) << where;
            // The text mode is set first, so the message stands on a cleared screen.
            ASSERT_GE(r.trace.size(), 2u) << where;
            // The size check above keeps both element reads in range and makes the mode line and
            // the exit line two separate entries.
            EXPECT_EQ(r.trace[0], "mode 03h") << where;
            EXPECT_EQ(r.trace.back(), "exit 1") << where;
        }
    }
}

// No signature setting is passed, so only the display decides: cga and mono exit with status 1 and
// their own text, the number pairs run through to EXIT_LINE.
TEST(startUp, display_refusals_have_their_own_messages) {
    struct Case {
        const char* display;
        int status;
        const char* out;
    } cases[] = {
        {"display=cga", 1, CGA},         {"display=mono", 1, MONO},       {"display=62,11", 0, EXIT_LINE},
        {"display=68,00", 0, EXIT_LINE}, {"display=10,10", 0, EXIT_LINE},
    };
    for (const auto& c : cases) {
        auto r = runProgram("key esc\n", machine({c.display}));
        EXPECT_EQ(r.status, c.status) << c.display;
        EXPECT_EQ(r.out, c.out) << c.display;
        if (c.status == 1) {
            // No mode is set on this path.
            for (const auto& line : r.trace) EXPECT_EQ(line.rfind("mode", 0), std::string::npos) << line;
        }
    }
}

// Both conditions fail at once, so the output tells which was tested first: NOT_FOUND, not CGA.
TEST(startUp, card_check_comes_before_display_check) {
    auto r = runProgram("key esc\n", machine({"signature=none", "display=cga"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, NOT_FOUND);
}

TEST(startUp, exit_line_and_trace_of_a_normal_run) {
    auto r = runProgram("key esc\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, EXIT_LINE);
    // Compared whole and in order, so an extra mode change or a tone would fail the test.
    std::vector<std::string> expected = {"mode 12h", "mode 03h", "exit 0"};
    EXPECT_EQ(r.trace, expected);
}
