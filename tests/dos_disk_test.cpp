// The sample driver disk carries every file the program names, in the form it reads them.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/run.h"

namespace fs = std::filesystem;

// Mounts the sample driver disk as drive A and reads it mostly through the machine's DOS services,
// as the program would. SetUp runs the base set-up first, so that the machine is there for the
// mount, and fails the test if mount returns a message. lines() gives a text file as a list whose
// entries keep their line ends. The name check walks the host folder instead, since DOS lookups
// ignore case and would hide a lower-case name.
class sampleDisk : public MachineFixture {
protected:
    void SetUp() override {
        MachineFixture::SetUp();
        ASSERT_EQ(machine().dos().mount('A', testing_support::sampleDisk()), "");
    }
    std::vector<std::string> lines(const char* path) {
        std::vector<std::string> out;
        int h = machine().dos().openText(path);
        EXPECT_GE(h, 0) << path;
        if (h < 0) return out;
        char buffer[256];
        while (machine().dos().readLine(h, buffer, sizeof buffer)) out.push_back(buffer);
        machine().dos().close(h);
        return out;
    }
};

TEST_F(sampleDisk, the_root_readme_carries_both_driver_blocks_within_23_lines) {
    std::vector<std::string> text = lines(".\\readme");
    ASSERT_GT(text.size(), 23u);
    std::vector<size_t> starts, ends;
    for (size_t i = 0; i < 23; ++i) {
        if (text[i][0] == '\xAE') starts.push_back(i);
        if (text[i][0] == '\xAF') ends.push_back(i);
    }
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_LT(starts[0] + 1, ends[0]);
    EXPECT_LT(ends[0], starts[1]);
    EXPECT_LT(starts[1] + 1, ends[1]);
    for (const auto& line : text) EXPECT_EQ(line.back(), '\n');  // CR LF ends every line
}

TEST_F(sampleDisk, every_file_the_program_names_opens) {
    for (const char* path :
         {"UPDATE.DRV",          "WINDOWS\\README",       "ACAD386\\README",     "ACADDLD\\README", "GEMVP\\README",
          "FRAMEWK\\README",     "WORD50\\README",        "WP\\README",          "LOTUS2X\\README", "LOTUS30\\README",
          "WORDSTAR\\README",    "OS2\\README",           "word50\\screen.vid",  "wp\\t28x6gr.wpd", "wp\\t21024gr.vrs",
          "lotus2x\\torvgr.drv", "lotus30\\vgas31cc.vbd", "wordstar\\make.bat",  "wordstar\\43",    "wordstar\\25",
          "gemvp\\sdt1024.vga",  "gemvp\\sdt8600.vga",    "utility\\setmode.exe"}) {
        int h = machine().dos().openText(path);
        EXPECT_GE(h, 0) << path;
        // Each file is closed before the next is opened, because the 23 paths are more than the
        // DOS handle table holds at once.
        machine().dos().close(h);
    }
    for (const char* pattern :
         {"WP\\*.WPD", "WP\\*.VRS", "LOTUS2X\\*.DRV", "LOTUS30\\*.VBD", "LOTUS30\\*.DDF", "LOTUS30\\*.DLD"}) {
        FindRecord record{};
        int found = 0;
        for (int r = machine().dos().findFirst(pattern, 0, &record); r == 0; r = machine().dos().findNext(&record))
            ++found;
        // Only the WP patterns have P as their second character, so they need two matches; LOTUS2X
        // and LOTUS30 have O there and need one.
        EXPECT_GE(found, pattern[1] == 'P' ? 2 : 1) << pattern;
    }
}

TEST_F(sampleDisk, names_are_upper_case_and_nothing_is_compressed) {
    for (const auto& e : fs::recursive_directory_iterator(testing_support::sampleDisk())) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << name;
        EXPECT_EQ(name.find("._"), std::string::npos) << name;
        EXPECT_EQ(name.back() == '_', false) << name;
    }
}

TEST_F(sampleDisk, a_long_readme_exercises_the_viewer) {
    std::vector<std::string> text = lines("WP\\README");
    EXPECT_GT(text.size(), 100u);
    // The size counts the line end too, so a line of 75 characters plus its '\n' is already long
    // enough.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](const std::string& l) { return l.size() > 75; }));
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](const std::string& l) { return l.find('\t') != l.npos; }));
    EXPECT_GT(lines("LOTUS2X\\README").size(), 22u);
}
