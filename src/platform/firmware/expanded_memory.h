// The expanded-memory manager: interrupt 67h and the device name behind its vector.
#pragma once
#include <cstdint>

#include "platform/pc/registers.h"

namespace pc {

class MemoryMap;

struct ExpandedMemoryState {
    bool installed = false;
    uint8_t status = 0x00;    // AH of every answer; 00h = working
    uint16_t totalPages = 0;  // 16 KB pages (function 42h, DX)
    uint16_t freePages = 0;   // function 42h, BX
};

class ExpandedMemoryManager {
public:
    // The manager's segment and where its device header keeps the name, at 000Ah as a
    // character device's header does, so a program finds it through the 67h vector.
    static constexpr uint16_t SEGMENT = 0xD000;
    static constexpr uint16_t NAME_OFFSET = 0x000A;
    static constexpr char DEVICE_NAME[9] = "EMMXXXX0";

    ExpandedMemoryManager(bool installed, uint8_t status, uint16_t pages);

    // Points the 67h vector at the manager and writes its name there; nothing when none is installed.
    void install(MemoryMap& memory) const;
    bool installed() const { return state_.installed; }

    void interrupt67(Registers& r);

    const ExpandedMemoryState& state() const { return state_; }

private:
    ExpandedMemoryState state_;
};

}  // namespace pc
