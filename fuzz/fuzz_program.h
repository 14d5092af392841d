// The program's main screen up on a machine of the fuzz target's own, its disk as drive A:,
// for targets that run one of the program's procedures on every input.
#pragma once
#include <filesystem>

#include "app/app.h"
#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "ui/session.h"

namespace fuzz_support {

inline void startProgramOn(pc::Machine& machine, pc::Harness& host, const std::filesystem::path& disk) {
    if (!dos::of(machine).mount('A', disk).empty()) fail("mount");
    dos::of(machine).selectDrive(0);
    pc::setCurrentMachine(&machine);
    machine.setHarness(&host);
    BeepEnabled = 0;
    setUpMainScreen();
}

}  // namespace fuzz_support
