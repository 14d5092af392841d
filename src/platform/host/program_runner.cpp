#include "platform/host/program_runner.h"

#include "app/app.h"

namespace host {

int runProgram(pc::Machine& machine, pc::Host& host) {
    pc::setCurrentMachine(&machine);
    machine.setHost(&host);
    int status = 0;
    try {
        try {
            programMain();
        } catch (const pc::HostQuitRequest&) {
            // The window was closed: leave the way the program's own exit does.
            exitProgram();
        }
    } catch (const pc::ProgramEnded& ended) {
        status = ended.status;
    }
    machine.setHost(nullptr);
    return status;
}

}  // namespace host
