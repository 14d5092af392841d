/*
 * Builds the video, keyboard, mouse and expanded-memory services from the machine's settings and
 * connects them to its interrupts and hooks. The machine calls in through lambdas that forward to
 * the members here, while the services reach back for tracing, the bell and idling. The destructor
 * undoes the connections, so the machine has to be alive at both ends.
 */
#include "platform/firmware/firmware.h"

#include <cstdio>

namespace pc {

namespace {

VideoBiosConfig videoBiosConfig(const MachineConfig& config) {
    VideoBiosConfig bios;
    bios.displayPrimary = config.dccPrimary;
    bios.displaySecondary = config.dccSecondary;
    return bios;
}

}  // namespace

Firmware::Firmware(Machine& machine)
    : machine_(machine),
      videoBios_(
          machine.vga(), videoBiosConfig(machine.config()),
          [&machine](int mode) {
              char line[16];
              std::snprintf(line, sizeof line, "mode %02Xh", mode);
              machine.trace(line);
          },
          [&machine] { machine.speaker().bell(); }),
      keyboard_(machine.memoryMap(), [&machine] { machine.idle(); }),
      mouse_(machine.config().mouse, [&machine] { machine.idle(); }),
      ems_(machine.config().emsPresent, machine.config().emsStatus, machine.config().emsPages) {
    ems_.install(machine.memoryMap());
    // The handlers capture this, so they hold only while this object stays at its address.
    machine.attachInterrupt(0x10, [this](Registers& r) { videoBios_.interrupt10(r); });
    machine.setConsole([this](uint8_t c) { videoBios_.consoleWrite(c); });
    machine.attachInterrupt(0x16, [this](Registers& r) { keyboard_.interrupt16(r); });
    machine.setKeystrokeHandler([this](uint8_t character, uint8_t scan) { keyboard_.push(character, scan); });
    // A program asks the mouse driver even when none is loaded; the driver answers "none".
    machine.attachInterrupt(0x33, [this](Registers& r) { mouse_.interrupt33(r); });
    machine.setMouseDriver(&mouse_);
    // Without expanded memory 67h gets no handler, unlike the mouse's 33h.
    if (ems_.installed()) machine.attachInterrupt(0x67, [this](Registers& r) { ems_.interrupt67(r); });
    machine.setResident(Resident::Firmware, this);
}

Firmware::~Firmware() {
    // This body runs before the members are destroyed, so no hook is left pointing at a dead
    // service.
    machine_.setResident(Resident::Firmware, nullptr);
    machine_.setMouseDriver(nullptr);
    machine_.setKeystrokeHandler(nullptr);
    machine_.setConsole(nullptr);
    for (uint8_t number : {0x10, 0x16, 0x33, 0x67}) machine_.attachInterrupt(number, nullptr);
}

}  // namespace pc
