// Sessions in the DOS shell through the headless runner, read back from the text screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/devices.h"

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
        std::ofstream(c / "EVIL.TXT", std::ios::binary) << "\x1b]0;owned\x07"
                                                           "bell\x07\x1b[31mred\x1b[2J\r\n"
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

namespace {

bool anyDeviceNamedFile(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (dos::isDeviceName(e.path().filename().string())) return true;
    return false;
}

}  // namespace

// Devices on both drives and in folders, COPY CON ended with Ctrl-Z, the invalid drive, a
// redirection into a read-only drive, TYPE README | MORE waiting at its page, and CLS.
TEST(dosShellSession, devices_redirection_more_and_cls_as_in_dos) {
    namespace fs = std::filesystem;
    const fs::path disk = testing_support::freshDir("-disk");
    fs::copy(testing_support::sampleDisk(), disk, fs::copy_options::recursive);
    const fs::path readOnly = testing_support::freshDir("-ro");
    { std::ofstream(readOnly / "OLD.TXT") << "old"; }
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    testing_support::RunOptions options;
    options.disk = disk;
    options.args = {"--drive", "D=" + readOnly.string()};
    const auto run = runProgram(
        "key alt+d\n"
        "type md c:\\word\n"
        "key enter\n"
        "type copy readme nul\n"
        "key enter\n"
        "type copy readme c:\\word\\NUL.TXT\n"
        "key enter\n"
        "type copy update.drv a:\\word50\\con\n"
        "key enter\n"
        "type md c:\\aux\n"
        "key enter\n"
        "type copy con c:\\typed.txt\n"
        "key enter\n"
        "type hello there\n"
        "key enter\n"
        "key ctrl+z enter\n"
        "type q:\n"
        "key enter\n"
        "type dir q:\\\n"
        "key enter\n"
        "type dir > d:\\list.txt\n"
        "key enter\n"
        "dump shell.txt\n"
        "type type readme | more\n"
        "key enter\n"
        "dump more.txt\n"
        "key ctrl+break\n"
        "type cls\n"
        "key enter\n"
        "dump cls.txt\n"
        "type exit\n"
        "key enter\n"
        "key esc\n",
        options);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto screen = loadTextDump(run.dir / "shell.txt");
    auto shown = [&](const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shown(screen, "Unable to create directory"));
    EXPECT_TRUE(shown(screen, "hello there"));
    EXPECT_TRUE(shown(screen, "^Z"));
    EXPECT_TRUE(shown(screen, "Invalid drive specification"));
    EXPECT_TRUE(shown(screen, "A:\\>dir > d:\\list.txt"));
    EXPECT_TRUE(shown(screen, "Access denied"));
    EXPECT_EQ(readFile(run.dir / "c/TYPED.TXT"), "hello there\r\n\x1A");
    EXPECT_FALSE(fs::exists(readOnly / "LIST.TXT"));
    EXPECT_FALSE(anyDeviceNamedFile(disk));
    EXPECT_FALSE(anyDeviceNamedFile(run.dir / "c"));

    // MORE has filled the screen and waits on its last row.
    const auto paged = loadTextDump(run.dir / "more.txt");
    ASSERT_EQ(paged.size(), 25u);
    EXPECT_EQ(paged[24].substr(0, 10), "-- More --");
    EXPECT_FALSE(shown(paged, "A:\\>type readme | more"));  // 24 lines of README pushed it off

    // After CLS the prompt stands on the top row.
    const auto cleared = loadTextDump(run.dir / "cls.txt");
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(cleared[0].substr(0, 4), "A:\\>");
    EXPECT_TRUE(std::all_of(cleared.begin() + 1, cleared.end(),
                            [](const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; }));
    fs::permissions(readOnly, fs::perms::owner_all);
}

namespace {

// A drive C for the typed-ahead session: a 3,000-line text and a folder of 400 files.
std::filesystem::path longWorkDrive(const std::string& suffix) {
    namespace fs = std::filesystem;
    const fs::path c = testing_support::freshDir(suffix);
    {
        std::ofstream big(c / "BIG.TXT", std::ios::binary);
        for (int i = 1; i <= 3000; ++i) big << "line " << i << " of the long text\r\n";
    }
    fs::create_directories(c / "MANY");
    fs::create_directories(c / "OUT");
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        std::ofstream(c / "MANY" / name, std::ios::binary) << std::string(1000 + i, static_cast<char>('a' + i % 26));
    }
    return c;
}

}  // namespace

// Enter and Ctrl-C on one key line reach the BIOS buffer together, as a quick typist's do on a
// PC: the command Enter starts finds the Ctrl-C waiting and stops with "^C" before its end.
TEST(dosShellSession, ctrl_c_typed_ahead_stops_a_long_type_dir_and_copy) {
    namespace fs = std::filesystem;
    const std::string script =
        "key alt+d\n"
        "type type c:\\big.txt\n"
        "key enter ctrl+c\n"
        "dump type.txt\n"
        "type cls\n"
        "key enter\n"
        "type dir c:\\many\n"
        "key enter ctrl+c\n"
        "dump dir.txt\n"
        "type cls\n"
        "key enter\n"
        "type copy c:\\many\\*.* c:\\out\n"
        "key enter ctrl+c\n"
        "dump copy.txt\n"
        "type exit\n"
        "key enter\n"
        "key esc\n";
    std::vector<std::string> firstDumps;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const fs::path c = longWorkDrive("-c" + std::to_string(round));
        testing_support::RunOptions options;
        options.args = {"--drive", "C=" + c.string()};
        const auto run = runProgram(script, options);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> dumps;
        for (const char* name : {"type.txt", "dir.txt", "copy.txt"}) dumps.push_back(readFile(run.dir / name));

        auto screen = [&](const char* name) { return loadTextDump(run.dir / name); };
        auto shown = [](const std::vector<std::string>& lines, const std::string& text) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        const auto typed = screen("type.txt"), listed = screen("dir.txt"), copied = screen("copy.txt");
        EXPECT_TRUE(shown(typed, "^C"));
        EXPECT_FALSE(shown(typed, "line 3000 of the long text"));
        EXPECT_TRUE(shown(listed, "^C"));
        EXPECT_FALSE(shown(listed, "bytes free"));
        EXPECT_FALSE(shown(listed, "F399     DAT"));
        EXPECT_TRUE(shown(copied, "^C"));
        EXPECT_FALSE(shown(copied, "file(s) copied"));
        // The prompt came back after each: the shell goes on.
        EXPECT_TRUE(shown(copied, "C:\\>") || shown(copied, "A:\\>"));

        // What was copied is whole, and nothing temporary is left.
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(c / "OUT")) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name.front(), '.') << name;
            EXPECT_EQ(readFile(e.path()), readFile(c / "MANY" / name)) << name;
            ++files;
        }
        EXPECT_LT(files, 400u);
        if (round == 0)
            firstDumps = dumps;
        else
            EXPECT_EQ(dumps, firstDumps);
    }
}
