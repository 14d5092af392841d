// The headless runner's hang watchdog: a program that neither waits for input nor gets on with
// DOS work is ended with status 4; a long operation that keeps moving is left to finish.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless.h"
#include "platform/pc/machine.h"
#include "platform/services.h"
#include "platform/system.h"
#include "support/run.h"

namespace {

using namespace std::chrono_literals;

constexpr auto LIMIT = 1000ms;
constexpr int STEPS = 25;
constexpr auto STEP = 100ms;  // STEPS x STEP is 2.5 times LIMIT

// Each COPY made slow by a pause before it, no idle point in between.
void slowCopies() {
    for (int i = 0; i < STEPS; ++i) {
        std::this_thread::sleep_for(STEP);
        dos::of(pc::currentMachine()).runCommandLine("COPY C:\\SOURCE.TXT C:\\COPY" + std::to_string(i) + ".TXT");
    }
    exitWithStatus(0);
}

// Busy as long, with nothing done.
void stuck() {
    for (int i = 0; i < STEPS; ++i) std::this_thread::sleep_for(STEP);
    exitWithStatus(0);
}

void noQuit() {}

// Runs the program headless in a child process (the watchdog ends the whole process) and
// gives its exit status.
int runInChild(void (*main)(), const std::filesystem::path& drive) {
    platform::System machine{pc::MachineConfig{}};
    machine.setStandardOutputSink([](std::string_view) {});
    if (machine.dos().mount('C', drive) != "") return 100;
    host::Script script;
    return host::runHeadless(host::Program{main, noQuit}, machine, script, LIMIT);
}

}  // namespace

TEST(runHeadless, a_slow_operation_that_keeps_moving_is_no_hang_but_one_that_stands_still_is) {
    std::filesystem::path drive = testing_support::freshDir("");
    std::ofstream(drive / "SOURCE.TXT") << "some text\r\n";

    EXPECT_EXIT(std::exit(runInChild(slowCopies, drive)), testing::ExitedWithCode(0), "");
    for (int i = 0; i < STEPS; ++i)
        EXPECT_TRUE(std::filesystem::exists(drive / ("COPY" + std::to_string(i) + ".TXT"))) << i;

    EXPECT_EXIT(std::exit(runInChild(stuck, drive)), testing::ExitedWithCode(4),
                "the program stopped waiting for input; ended after 1 s");
}

namespace {

// An SZDD file of literals only (a control byte 0xFF before each eight bytes).
std::string literalSzdd(const std::string& data) {
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += 'T';
    auto length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    for (size_t i = 0; i < data.size(); i += 8) out += '\xFF' + data.substr(i, 8);
    return out;
}

}  // namespace

// What the watchdog counts: long DOS work is many steps of progress, not one, so that no amount
// of it stands still for the hang limit.
TEST(dosProgress, every_block_expand_moves_and_every_file_a_command_lists_or_removes_counts) {
    std::filesystem::path drive = testing_support::freshDir("");
    constexpr int MEGABYTES = 8, FILES = 3000;
    std::string data(MEGABYTES << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) >> 7);
    std::ofstream(drive / "BIG.TX_", std::ios::binary) << literalSzdd(data);
    std::filesystem::create_directories(drive / "MANY");
    for (int i = 0; i < FILES; ++i) std::ofstream(drive / "MANY" / ("F" + std::to_string(i) + ".TXT")) << "x";

    platform::System machine{pc::MachineConfig{}};
    machine.setStandardOutputSink([](std::string_view) {});
    ASSERT_EQ(machine.dos().mount('C', drive), "");
    struct Case {
        const char* line;
        uint64_t atLeast;  // steps of progress
    } cases[] = {
        {"EXPAND C:\\BIG.TX_ C:\\BIG.TXT", 2 * MEGABYTES},  // each block read and written
        {"DIR C:\\MANY", FILES},
        {"DEL C:\\MANY\\*.TXT", FILES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        uint64_t before = machine.progressCount();
        EXPECT_EQ(machine.dos().runCommandLine(c.line), 0);
        machine.dos().settle();
        EXPECT_GE(machine.progressCount() - before, c.atLeast);
    }
    EXPECT_EQ(testing_support::readFile(drive / "BIG.TXT"), data) << "whole across the blocks it was written in";
    EXPECT_TRUE(std::filesystem::is_empty(drive / "MANY"));
}
