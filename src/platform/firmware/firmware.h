// The PC's ROM BIOS and the drivers loaded at start (video BIOS, keyboard BIOS, mouse driver,
// expanded-memory manager): made from the machine's settings and installed on its interrupt
// table and hooks, as the ROM's start-up and each driver's own set-up would do it.
#pragma once
#include "platform/firmware/expanded_memory.h"
#include "platform/firmware/keyboard.h"
#include "platform/firmware/mouse.h"
#include "platform/firmware/video_bios.h"
#include "platform/pc/machine.h"

namespace pc {

class Firmware {
public:
    // Installs everything on machine, which must outlive it.
    explicit Firmware(Machine& machine);
    ~Firmware();
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    VideoBios& videoBios() { return videoBios_; }
    KeyboardBios& keyboard() { return keyboard_; }
    const KeyboardBios& keyboard() const { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    ExpandedMemoryManager& expandedMemory() { return ems_; }

private:
    Machine& machine_;
    VideoBios videoBios_;
    KeyboardBios keyboard_;
    Mouse mouse_;
    ExpandedMemoryManager ems_;
};

// The firmware installed on machine (software that runs on it finds it here).
inline Firmware& firmwareOf(Machine& machine) { return *static_cast<Firmware*>(machine.resident(Resident::Firmware)); }

}  // namespace pc
