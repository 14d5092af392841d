#include "platform/host/program_runner.h"

namespace host {

int runProgram(const Program& program, pc::Machine& machine, pc::Harness& host) {
    pc::setCurrentMachine(&machine);
    machine.setHarness(&host);
    int status = 0;
    try {
        try {
            program.main();
        } catch (const pc::QuitRequest&) {
            // The window was closed: leave the way the program's own exit does.
            program.quit();
        }
    } catch (const pc::ProgramEnded& ended) {
        status = ended.status;
    }
    machine.setHarness(nullptr);
    return status;
}

}  // namespace host
