// The headless runner: drives the program from a script and writes screenshots and dumps.
#pragma once
#include <chrono>
#include <string>

#include "platform/host/headless/script.h"
#include "platform/host/program_runner.h"
#include "platform/pc/machine.h"

namespace host {

// Runs the program on machine under script; returns the exit status: the program's, 3 when the
// script ended first (said on standard error with the script's last line), 4 after a hang (no
// idle point and no DOS operation for hangLimit), 5 when a snap or dump could not be written,
// 6 when the program ended with status 0 before the script's last command (said on standard
// error with the first command not run), 128 + N after termination signal N (with
// TerminationSignals installed).
constexpr std::chrono::milliseconds HANG_LIMIT{10'000};
int runHeadless(const Program& program, pc::Machine& machine, const Script& script,
                std::chrono::milliseconds hangLimit = HANG_LIMIT);

// Checks before anything runs that every snap and dump of the script can be written.
bool checkScriptOutputs(const Script& script, std::string& error);

}  // namespace host
