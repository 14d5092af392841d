// Runs the program on a machine until it ends, and gives back its exit status.
#pragma once

#include "platform/pc/machine.h"

namespace host {

// The program as a front end sees it: two entry points that src/main.cpp hands over, so
// that no front end knows the program's own headers. Neither returns; both end the run
// through exitWithStatus.
struct Program {
    void (*main)();  // the program's start
    void (*quit)();  // the program's own exit path, taken when the user closes the window
};

// Makes machine current, attaches host, runs program.main, and returns the exit status it
// ended with. A QuitRequest from an idle point (the window was closed) takes
// program.quit.
int runProgram(const Program& program, pc::Machine& machine, pc::Harness& host);

}  // namespace host
