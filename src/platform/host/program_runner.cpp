#include "platform/host/program_runner.h"

namespace host {

int runProgram(const Program& program, pc::Machine& machine, pc::Host& host) {
    pc::setCurrentMachine(&machine);
    machine.setHost(&host);
    int status = 0;
    try {
        try {
            program.main();
        } catch (const pc::HostQuitRequest&) {
            // The window was closed: leave the way the program's own exit does.
            program.quit();
        }
    } catch (const pc::ProgramEnded& ended) {
        status = ended.status;
    }
    machine.setHost(nullptr);
    return status;
}

}  // namespace host
