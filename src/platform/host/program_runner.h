// Runs the program on a machine until it ends, and gives back its exit status.
#pragma once

#include "platform/pc/machine.h"

namespace host {

// Makes machine current, attaches host, runs the program's entry point, and returns the
// exit status it ended with. A HostQuitRequest from an idle point (the window was closed)
// takes the program's own exit path.
int runProgram(pc::Machine& machine, pc::Host& host);

}  // namespace host
