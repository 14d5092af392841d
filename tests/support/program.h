// The program's entry points as src/main.cpp hands them to a front end, for tests that run
// the program in-process.
#pragma once

#include "platform/host/program_runner.h"

namespace testing_support {

host::Program program();

}  // namespace testing_support
