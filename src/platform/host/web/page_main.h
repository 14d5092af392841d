// The web page's front end: runs program in the page until the page goes away.
#pragma once

#include "platform/host/program_runner.h"

namespace host::web {

// Starts the program on the sample disk (or the folder the user loads as A:) and starts it
// again on each new disk; never returns while the page lives.
int runPage(const Program& program);

}  // namespace host::web
