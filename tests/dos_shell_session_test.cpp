// A short session in the DOS shell through the headless runner: DIR, CD, COPY, EXIT.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/run.h"

using testing_support::loadTextDump;
using testing_support::readFile;
using testing_support::runProgram;

TEST(dosShellSession, dir_cd_copy_and_exit) {
    const auto run = runProgram(
        "key alt+d\n"
        "type dir\nkey enter\n"
        "type cd word50\nkey enter\n"
        "type copy screen.vid c:\\\nkey enter\n"
        "dump shell.txt\n"
        "type exit\nkey enter\n"
        "key esc\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(" Directory of A:\\\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nWORD50       <DIR>     "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("A:\\WORD50>copy screen.vid c:\\\n        1 file(s) copied\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(readFile(run.dir / "c/SCREEN.VID"), readFile(testing_support::sampleDisk() / "WORD50/SCREEN.VID"));

    // The text screen shows the prompt of the changed directory and the copy's report.
    const auto screen = loadTextDump(run.dir / "shell.txt");
    auto shown = [&](const std::string& text) {
        return std::any_of(screen.begin(), screen.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shown("A:\\WORD50>copy screen.vid c:\\"));
    EXPECT_TRUE(shown("        1 file(s) copied"));
    EXPECT_TRUE(shown("A:\\WORD50>"));
}
