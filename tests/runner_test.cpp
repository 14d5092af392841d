// The host program's command line and the headless runner's script language.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/headless/script.h"
#include "support/run.h"

using testing_support::RunOptions;
using testing_support::runProgram;

TEST(parseScript, commands_and_errors) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;  // the start of the message
    } cases[] = {
        {"key esc enter f1 alt+v ctrl+c a /\n", true, ""},
        {"  # a comment\n\ntype a b#c\n", true, ""},
        {"code 0:27\ncode 124\nclick 35 34\nmove 0 0\npress\nrelease\nwait 5\n", true, ""},
        {"snap x.png\ndump x.pgm\n", true, ""},
        {"key nosuchkey\n", false, "script line 1: unknown key 'nosuchkey'"},
        {"\n\nfly away\n", false, "script line 3: unknown command 'fly'"},
        {"key\n", false, "script line 1:"},
        {"code 256\n", false, "script line 1:"},
        {"click 640 10\n", false, "script line 1:"},
        {"wait -1\n", false, "script line 1:"},
        {"snap\n", false, "script line 1:"},
        {"press now\n", false, "script line 1:"},
    };
    for (const auto& c : cases) {
        host::Script s;
        std::string error;
        EXPECT_EQ(host::parseScript(c.text, s, error), c.ok) << c.text;
        // rfind with position 0 can only match at the start, so this tests a prefix. Rows that
        // give just the line number leave the rest of the wording free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

// Keys without a character give 0 and are told apart by scan code. Ctrl with a letter gives the
// letter's place in the alphabet, a 1 and z 26, and « becomes the single byte 0xAE with no scan
// code.
TEST(parseScript, key_names_give_bios_codes) {
    struct Case {
        const char* name;
        int character, scan;
    } cases[] = {
        {"esc", 27, 0x01},    {"enter", 13, 0x1C}, {"backspace", 8, 0x0E}, {"up", 0, 0x48},    {"f3", 0, 0x3D},
        {"alt+v", 0, 0x2F},   {"alt+1", 0, 0x78},  {"alt+0", 0, 0x81},     {"alt+]", 0, 0x1B}, {"ctrl+a", 1, 0x1E},
        {"ctrl+z", 26, 0x2C}, {"/", '/', 0x35},    {"A", 'A', 0x1E},       {"«", 0xAE, 0},
    };
    for (const auto& c : cases) {
        host::Keystroke k;
        ASSERT_TRUE(host::keyFromName(c.name, k)) << c.name;
        EXPECT_EQ(k.character, c.character) << c.name;
        EXPECT_EQ(k.scan, c.scan) << c.name;
    }
}

TEST(hostProgram, bad_input_is_refused_before_anything_runs) {
    struct Case {
        std::vector<std::string> args;
        const char* script;
        const char* message;
    } cases[] = {
        {{"--frobnicate"}, "key esc\n", "unknown option '--frobnicate'"},
        {{"--machine", "colour=blue"}, "key esc\n", "unknown machine key 'colour'"},
        {{"--machine", "video_memory=384"}, "key esc\n", "bad value '384'"},
        {{"--machine", "clock=2026-02-30T00:00:00"}, "key esc\n", "bad value"},
        {{"--drive", "D=/no/such/dir"}, "key esc\n", "the directory '/no/such/dir'"},
        {{}, "key esc\nbogus\n", "script line 2: unknown command 'bogus'"},
        {{}, "snap /no/such/dir/x.png\n", "script line 1: cannot write"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.args = c.args;
        auto r = runProgram(c.script, o);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The first line feed must also be the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Empty output and trace show that nothing ran, even for the script whose first line, key
        // esc, is valid.
        EXPECT_TRUE(r.trace.empty());
    }
}

TEST(hostProgram, missing_disk_directory_is_refused) {
    RunOptions o;
    o.disk = "/no/such/disk";
    auto r = runProgram("key esc\n", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/no/such/disk"), std::string::npos);
}

// The script never leaves the program, so it runs out while the program is still waiting. Status 3
// keeps this apart from a normal end, 0, and refused input, 2.
TEST(hostProgram, script_that_ends_first_gives_status_3) {
    auto r = runProgram("wait 3\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.empty());
}

// The waits on both sides of the move let machine time pass, so a run that depended on real time
// could differ in its picture or its trace. Each run writes a.pgm into its own folder.
TEST(hostProgram, headless_runs_are_reproducible) {
    const char* script = "wait 5\nmove 300 200\nwait 5\ndump a.pgm\nkey esc\n";
    auto a = runProgram(script);
    auto b = runProgram(script);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(testing_support::readFile(a.dir / "a.pgm"), testing_support::readFile(b.dir / "a.pgm"));
    EXPECT_EQ(a.trace, b.trace);
}
