/*
 * Builds the command interpreter last, from the finished DOS object's drives and printer, since
 * the backends argument has by then been handed on with std::move.
 */
#include "platform/system.h"

#include <memory>

#include "platform/shell/interpreter.h"

namespace platform {

System::System(const pc::MachineConfig& config, dos::Backends backends)
    : pc::Machine(config), firmware_(*this), dos_(*this, std::move(backends)) {
    dos_.setCommandProcessor(std::make_unique<dos::CommandInterpreter>(*this, dos_.drives(), dos_.backends().printer));
}

System::~System() = default;

}  // namespace platform
