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
#include "platform/system.h"
#include "platform/services.h"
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
