// A short session in the DOS shell through the headless runner: DIR, CD, COPY, EXIT.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

// A file on a disk cannot act on the host's terminal through TYPE: standard output is UTF-8 with
// the control characters shown as the text screen shows them, only line ends kept.
TEST(dosShellSession, type_of_escape_sequences_reaches_the_terminal_as_glyphs) {
    const auto c = testing_support::freshDir("-c");
    {
        std::ofstream(c / "EVIL.TXT", std::ios::binary)
            << "\x1b]0;owned\x07" "bell\x07\x1b[31mred\x1b[2J\r\n"
               "\x84rger \x01 tab\there\r\n";
    }
    testing_support::RunOptions options;
    options.args = {"--drive", "C=" + c.string()};
    const auto run = runProgram(
        "key alt+d\n"
        "type type c:\\evil.txt\nkey enter\n"
        "type exit\nkey enter\n"
        "key esc\n",
        options);
    EXPECT_EQ(run.status, 0);
    for (size_t i = 0; i < run.out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(run.out[i]);
        ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "control byte " << int(byte) << " at " << i;
        // UTF-8: a lead byte and as many continuation bytes as it announces.
        if (byte < 0x80) continue;
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        ASSERT_NE(length, 0u) << "bad UTF-8 lead byte at " << i;
        ASSERT_LE(i + length, run.out.size());
        for (size_t k = 1; k < length; ++k)
            ASSERT_EQ(static_cast<unsigned char>(run.out[i + k]) & 0xC0, 0x80) << "bad UTF-8 at " << i + k;
        i += length - 1;
    }
    EXPECT_NE(run.out.find("\u2190]0;owned\u2022bell\u2022\u2190[31mred\u2190[2J\n"
                           "\u00e4rger \u263a tab     here\n"),
              std::string::npos)
        << run.out;
}
