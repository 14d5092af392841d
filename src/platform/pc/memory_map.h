// The memory map of the simulated PC: conventional memory with the interrupt vectors and the
// BIOS data area, the VGA's windows, the ROMs above C0000h, and the BIOS's memory and
// equipment interrupts (11h, 12h, 15h).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/machine_config.h"
#include "platform/pc/registers.h"
#include "platform/pc/vga.h"

namespace pc {

struct MemoryMapState {
    // 00000h-FFFFFh; the VGA answers A0000h-AFFFFh and B8000h-B8F9Fh in its place.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x100000, 0);
};

class MemoryMap {
public:
    // Fills the BIOS data area, the vectors and the ROMs as the settings describe them.
    MemoryMap(const MachineConfig& config, Vga& vga);

    // What the processor sees at a linear address (wrapping at 1 MB as the 8086 does).
    // Defined below: every memory access of the program passes here.
    uint8_t peek(uint32_t linear);
    // Writes above C0000h are lost: that is ROM.
    void poke(uint32_t linear, uint8_t value);
    // A 16-bit access, low byte at linear, high byte at the next address (wrapping at 1 MB):
    // one word access where both bytes lie in conventional memory or in the VGA window.
    uint16_t peekWord(uint32_t linear);
    void pokeWord(uint32_t linear, uint16_t value);

    static constexpr uint32_t VGA_WINDOW = 0xA0000;  // graphics window, 64 KB
    static constexpr uint32_t VGA_WINDOW_END = 0xB0000;
    static constexpr uint32_t TEXT_BUFFER = 0xB8000;  // colour text screen, 80 x 25 cells
    static constexpr uint32_t TEXT_BUFFER_END = TEXT_BUFFER + 80 * 25 * 2;
    static constexpr uint32_t ROM_START = 0xC0000;
    static constexpr uint32_t ADDRESS_MASK = 0xFFFFF;

    // The ROM builder's and the devices' own access, past the write protection.
    uint8_t raw(uint32_t linear) const { return state_.bytes[linear & 0xFFFFF]; }
    // All of it, 00000h-FFFFFh, where the VGA's windows hold nothing: the services read the
    // ROMs from here inline (card_access::BoundMemory).
    const uint8_t* bytes() const { return state_.bytes.data(); }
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

    // The text buffer, the ROMs and the unused space between them.
    uint8_t peekAbove(uint32_t linear);
    void pokeAbove(uint32_t linear, uint8_t value);

    const MachineConfig& config_;
    Vga& vga_;
    MemoryMapState state_;
};

inline uint8_t MemoryMap::peek(uint32_t linear) {
    linear &= ADDRESS_MASK;
    if (linear < VGA_WINDOW) return state_.bytes[linear];
    if (linear < VGA_WINDOW_END) return vga_.readWindow(static_cast<uint16_t>(linear - VGA_WINDOW));
    if (linear >= ROM_START) return state_.bytes[linear];  // the fonts the text routines read
    return peekAbove(linear);
}

inline void MemoryMap::poke(uint32_t linear, uint8_t value) {
    linear &= ADDRESS_MASK;
    if (linear < VGA_WINDOW)
        state_.bytes[linear] = value;
    else if (linear < VGA_WINDOW_END)
        vga_.writeWindow(static_cast<uint16_t>(linear - VGA_WINDOW), value);
    else
        pokeAbove(linear, value);
}

inline uint16_t MemoryMap::peekWord(uint32_t linear) {
    linear &= ADDRESS_MASK;
    if (linear < VGA_WINDOW - 1) {
        const uint8_t* at = &state_.bytes[linear];
        return static_cast<uint16_t>(at[0] | at[1] << 8);
    }
    if (linear >= VGA_WINDOW && linear < VGA_WINDOW_END - 1)
        return vga_.readWindowWord(static_cast<uint16_t>(linear - VGA_WINDOW));
    const uint8_t low = peek(linear);
    return static_cast<uint16_t>(low | peek(linear + 1) << 8);
}

inline void MemoryMap::pokeWord(uint32_t linear, uint16_t value) {
    linear &= ADDRESS_MASK;
    if (linear < VGA_WINDOW - 1) {
        uint8_t* at = &state_.bytes[linear];
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
    } else if (linear >= VGA_WINDOW && linear < VGA_WINDOW_END - 1) {
        vga_.writeWindowWord(static_cast<uint16_t>(linear - VGA_WINDOW), value);
    } else {
        poke(linear, static_cast<uint8_t>(value));
        poke(linear + 1, static_cast<uint8_t>(value >> 8));
    }
}

}  // namespace pc
