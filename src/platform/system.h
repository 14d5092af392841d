// The PC the program runs on, put together: the machine's hardware, the firmware and drivers
// installed on it, DOS installed on that, and the command interpreter DOS runs. The one place
// that joins these rooms; the native and the web front ends both make theirs here, each handing
// in the backends it has for disk images and printing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos/backends.h"
#include "platform/dos/dos.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"

namespace platform {

class System : public pc::Machine {
public:
    // With the native host's backends (disk images through mtools, lp).
    explicit System(const pc::MachineConfig& config) : System(config, dos::hostBackends()) {}
    System(const pc::MachineConfig& config, dos::Backends backends);
    ~System();

    pc::Firmware& firmware() { return firmware_; }
    pc::VideoBios& videoBios() { return firmware_.videoBios(); }
    pc::KeyboardBios& keyboard() { return firmware_.keyboard(); }
    pc::ExpandedMemoryManager& expandedMemory() { return firmware_.expandedMemory(); }
    dos::Dos& dos() { return dos_; }

    // The keyboard BIOS's buffer of (scan << 8 | character).
    bool keyAvailable() const { return firmware_.keyboard().available(); }
    size_t keysQueued() const { return firmware_.keyboard().queued(); }
    // The whole key, blocking through idle points.
    uint16_t readKeyBios() { return firmware_.keyboard().readBios(); }
    // DOS 08h: an extended key gives 0, then the scan code.
    uint8_t readKeyDos() { return firmware_.keyboard().readDos(); }
    bool dosKeyPending() const { return firmware_.keyboard().dosPending(); }

private:
    // Installed in this order, taken away in the reverse one.
    pc::Firmware firmware_;
    dos::Dos dos_;
};

}  // namespace platform
