// The memory map of the simulated PC: conventional memory with the interrupt vectors and the
// BIOS data area, the VGA's windows, the ROMs above C0000h, and the BIOS's memory and
// equipment interrupts (11h, 12h, 15h).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/machine_config.h"
#include "platform/pc/registers.h"

namespace pc {

class Vga;

struct MemoryMapState {
    // 00000h-FFFFFh; the VGA answers A0000h-AFFFFh and B8000h-B8F9Fh in its place.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x100000, 0);
};

class MemoryMap {
public:
    // Fills the BIOS data area, the vectors and the ROMs as the settings describe them.
    MemoryMap(const MachineConfig& config, Vga& vga);

    // What the processor sees at a linear address (wrapping at 1 MB as the 8086 does).
    uint8_t peek(uint32_t linear);
    // Writes above C0000h are lost: that is ROM.
    void poke(uint32_t linear, uint8_t value);

    // The ROM builder's and the devices' own access, past the write protection.
    uint8_t raw(uint32_t linear) const { return state_.bytes[linear & 0xFFFFF]; }
    void store(uint32_t linear, const void* data, size_t size);
    void setVector(uint8_t number, uint16_t segment, uint16_t offset);
    uint16_t vectorSegment(uint8_t number) const;
    uint16_t vectorOffset(uint8_t number) const;

    // Interrupt 11h: the equipment list.
    void interrupt11(Registers& r);
    // Interrupt 12h: conventional memory in KB.
    void interrupt12(Registers& r);
    // Interrupt 15h: only AH = 88h (extended memory in KB) is answered.
    void interrupt15(Registers& r);

private:
    void put16(uint32_t linear, uint16_t value);
    uint16_t get16(uint32_t linear) const;
    void buildRom();

    const MachineConfig& config_;
    Vga& vga_;
    MemoryMapState state_;
};

}  // namespace pc
