// The headless tour (tests/tour/tour.txt): every screen opened from the main screen and
// closed again, then Esc. The tour's "#@ dump" comments become dumps here, so the test sees
// each screen while the benchmarks run the same tour without writing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Dump;
using testing_support::loadDump;
using testing_support::loadTextDump;
using testing_support::runProgram;

fs::path tourScript() { return fs::path(TORV2_SAMPLE_DISK).parent_path() / "tests" / "tour" / "tour.txt"; }

// The tour with its "#@ " comments turned into commands; names collects the dumps in order.
std::string tourWithDumps(std::vector<std::string>& names) {
    std::ifstream in(tourScript());
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("#@ ", 0) == 0) {
            line = line.substr(3);
            if (line.rfind("dump ", 0) == 0) names.push_back(line.substr(5));
        }
        out += line + "\n";
    }
    return out;
}

// The sample disk with update notes long enough to scroll: line 0 is 80 characters, lines 1-39
// are 12, except line 22, which is 40. After one Down and one Right (characters 12-85 shown)
// the top row (line 1) is empty and the bottom row (line 22) shows 28 characters.
fs::path tourDisk() {
    const fs::path disk = testing_support::freshDir("-disk");
    fs::copy(testing_support::sampleDisk(), disk, fs::copy_options::recursive);
    std::ofstream notes(disk / "UPDATE.DRV", std::ios::binary | std::ios::trunc);
    for (int n = 0; n < 40; ++n) notes << std::string(n == 0 ? 80 : n == 22 ? 40 : 12, '#') << "\r\n";
    return disk;
}

int differingPixels(const Dump& a, const Dump& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(tour, every_screen_opens_and_closes_and_the_program_exits_normally) {
    std::vector<std::string> names;
    const std::string script = tourWithDumps(names);
    ASSERT_GT(names.size(), 15u) << "the tour script was not found at " << tourScript();
    testing_support::RunOptions options;
    options.disk = tourDisk();
    const auto run = runProgram(script, options);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Exiting TORV2 DRIVERS UTILITY  v.1.10"), std::string::npos) << run.out;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), "exit 0");
    // The shell ran and came back; PRINT FILE and SETMODE were left before they ran anything.
    EXPECT_NE(std::find(run.trace.begin(), run.trace.end(), "run c:\\command.com"), run.trace.end());
    EXPECT_EQ(std::count(run.trace.begin(), run.trace.end(), "mode 12h"), 2);
    for (const auto& line : run.trace) {
        EXPECT_NE(line.rfind("command ", 0), 0u) << line;
        EXPECT_NE(line.rfind("exec ", 0), 0u) << line;
    }

    const Dump main = loadDump(run.dir / "main.pgm");
    ASSERT_TRUE(main.valid());
    for (const auto& name : names) {
        if (name == "main.pgm" || name.find(".pgm") == std::string::npos) continue;
        const Dump shown = loadDump(run.dir / name);
        ASSERT_TRUE(shown.valid()) << name;
        // Each screen changes the menu bar or the work area; the beep lamp is checked below.
        if (name != "beep_on.pgm" && name != "beep_off.pgm") {
            EXPECT_GT(differingPixels(shown, main, 16, 40, 617, 438), 100) << name << " shows nothing new";
        }
    }

    // UPDATE.DRV got all four buttons (the long file's border starts at x 531), scrolled by one
    // line and panned one step.
    const Dump update = loadDump(run.dir / "update.pgm");
    EXPECT_EQ(update.at(531, 50), 4);
    EXPECT_EQ(update.count(24, 80, 615, 95, 0), (615 - 24 + 1) * 16) << "the top row shows line 1 from character 12";
    EXPECT_GT(update.count(24, 416, 24 + 28 * 8 - 1, 431, 0), 0) << "the bottom row shows line 22";
    EXPECT_EQ(update.count(24 + 28 * 8, 416, 615, 431, 0), (615 - 24 - 28 * 8 + 1) * 16);

    // The shell's text screen, and after it a main screen drawn anew: with the beep switched
    // off and on again it is the main screen of the start, pixel for pixel.
    const auto shell = loadTextDump(run.dir / "shell.txt");
    ASSERT_FALSE(shell.empty());
    EXPECT_EQ(shell[0].substr(0, 26), "Type EXIT to return to the");
    const Dump beepOff = loadDump(run.dir / "beep_off.pgm");
    const Dump beepOn = loadDump(run.dir / "beep_on.pgm");
    EXPECT_GT(differingPixels(beepOff, main, 0, 0, 639, 479), 0);
    EXPECT_EQ(differingPixels(beepOff, main, 0, 0, 539, 479), 0) << "only the beep lamp changes";
    EXPECT_EQ(differingPixels(beepOn, main, 0, 0, 639, 479), 0);
}

}  // namespace
