// The web page's front end: runs program in the page until the page goes away.
#pragma once

#include "platform/dos/backends.h"
#include "platform/host/program_runner.h"

namespace host::web {

// Starts the program on the sample disk (or the folder the user loads as A:) and starts it
// again on each new disk, DOS working with backends; never returns while the page lives.
int runPage(const Program& program, const dos::Backends& backends);

// The page's backends: no disk images (no mtools in a page), no printer (page_services.cpp).
dos::Backends pageBackends();

}  // namespace host::web
