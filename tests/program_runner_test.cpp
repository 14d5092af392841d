// The runner between a front end and the program: it starts the entry point it is handed and,
// when the host asks the program to leave, takes the program's own exit path.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/program_runner.h"
#include "platform/services.h"
#include "support/machine_fixture.h"
#include "support/program.h"

namespace {

// A host whose user closes the window at the program's first wait for input.
struct ClosingHost : pc::Harness {
    int idles = 0;
    void idle() override {
        ++idles;
        throw pc::QuitRequest{};
    }
};

int QuitCalls = 0;
void endWithThree() { exitWithStatus(3); }
void askToLeave() { throw pc::QuitRequest{}; }
void quitWithNine() {
    ++QuitCalls;
    exitWithStatus(9);
}

}  // namespace

TEST_ON(runProgram, MachineFixture, gives_the_status_of_main_or_of_quit_when_the_host_asks_to_leave) {
    struct Case {
        const char* what;
        host::Program program;
        int status;
        int quitCalls;
    } cases[] = {
        {"main ends", {endWithThree, quitWithNine}, 3, 0},
        {"host asks to leave", {askToLeave, quitWithNine}, 9, 1},
    };
    for (const auto& c : cases) {
        ClosingHost host;
        QuitCalls = 0;
        EXPECT_EQ(host::runProgram(c.program, makeMachine(), host), c.status) << c.what;
        EXPECT_EQ(QuitCalls, c.quitCalls) << c.what;
    }
}

TEST_ON(runProgram, MachineFixture, closing_the_window_leaves_through_the_programs_exit) {
    ClosingHost host;
    EXPECT_EQ(host::runProgram(testing_support::program(), machine(), host), 0);
    EXPECT_EQ(host.idles, 1);
    // exitProgram: the colour text mode and the exit line, as after Esc.
    EXPECT_EQ(machine().vga().mode(), 0x03);
    EXPECT_EQ(out, "Exiting TORV2 DRIVERS UTILITY  v.1.10\n");
}
