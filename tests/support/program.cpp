/*
 * Pairs programMain with exitProgram in a host::Program for in-process tests.
 */
#include "support/program.h"

#include "app/app.h"

namespace testing_support {

host::Program program() { return host::Program{programMain, exitProgram}; }

}  // namespace testing_support
