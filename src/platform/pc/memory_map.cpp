#include "platform/pc/memory_map.h"

#include <cstring>
#include <utility>

#include "platform/pc/fonts.h"
#include "platform/pc/rom_layout.h"
#include "platform/pc/vga.h"

namespace pc {

namespace {

constexpr char SIGNATURE[] = "TORV2";

// Equipment list bits (interrupt 11h): a floppy drive (bit 0), 80x25 colour (bits 4-5 = 10b).
constexpr uint16_t EQUIPMENT_BASE = 0x0021;
constexpr uint16_t EQUIPMENT_FPU = 0x0002;
// Interrupt 15h's answer to a function this BIOS does not have.
constexpr uint8_t FUNCTION_NOT_SUPPORTED = 0x86;
constexpr uint8_t GET_EXTENDED_MEMORY = 0x88;

}  // namespace

MemoryMap::MemoryMap(const MachineConfig& config, Vga& vga) : config_(config), vga_(vga) { buildRom(); }

void MemoryMap::put16(uint32_t linear, uint16_t value) {
    state_.bytes[linear] = static_cast<uint8_t>(value);
    state_.bytes[linear + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t MemoryMap::get16(uint32_t linear) const {
    return static_cast<uint16_t>(state_.bytes[linear] | state_.bytes[linear + 1] << 8);
}

void MemoryMap::store(uint32_t linear, const void* data, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size && linear + i < state_.bytes.size(); ++i) state_.bytes[linear + i] = bytes[i];
}

void MemoryMap::setVector(uint8_t number, uint16_t segment, uint16_t offset) {
    put16(number * 4u, offset);
    put16(number * 4u + 2, segment);
}

uint16_t MemoryMap::vectorSegment(uint8_t number) const { return get16(number * 4u + 2); }
uint16_t MemoryMap::vectorOffset(uint8_t number) const { return get16(number * 4u); }

void MemoryMap::buildRom() {
    auto& m = state_.bytes;
    // BIOS data area: NumLock on as most BIOSes leave it, the CRT controller at 3D4h.
    m[BDA_KEYBOARD_FLAGS] = 0x20;
    put16(BDA_CRTC_PORT, 0x3D4);
    // The EGA/VGA information bytes 0040:0087h and 0040:0089h say which display is attached.
    switch (config_.display) {
    case Display::Vga:
        m[BDA_DISPLAY_87] = 0x60;
        m[BDA_DISPLAY_89] = 0x11;
        break;
    case Display::Cga:
        m[BDA_DISPLAY_87] = 0x62;
        m[BDA_DISPLAY_89] = 0x10;
        break;
    case Display::Mono:
        m[BDA_DISPLAY_87] = 0x68;
        m[BDA_DISPLAY_89] = 0x10;
        break;
    case Display::Raw:
        m[BDA_DISPLAY_87] = config_.displayBytes[0];
        m[BDA_DISPLAY_89] = config_.displayBytes[1];
        break;
    }
    // Video ROM header at C000h (55h AAh, 40h blocks of 512 bytes), the fonts, the card's
    // signature where the settings put it.
    m[0xC0000] = 0x55;
    m[0xC0001] = 0xAA;
    m[0xC0002] = 0x40;
    uint32_t fontBase = FONT_SEGMENT * 16u;
    std::memcpy(&m[fontBase + FONT16_OFFSET], romFont(16), 256 * 16);
    std::memcpy(&m[fontBase + FONT14_OFFSET], romFont(14), 256 * 14);
    m[fontBase + FONT8_OFFSET - 1] = 0;
    std::memcpy(&m[fontBase + FONT8_OFFSET], romFont(8), 128 * 8);
    if (config_.signaturePresent)
        store(config_.signatureSegment * 16u + config_.signatureOffset, SIGNATURE, sizeof SIGNATURE - 1);
    for (const auto& extra : config_.romTexts)
        store(extra.segment * 16u + extra.offset, extra.text.data(), extra.text.size());
    // The video BIOS entry and its copy at 6Dh, as a VGA BIOS leaves them.
    setVector(0x10, config_.biosSegment, 0x0100);
    setVector(0x6D, config_.biosSegment, 0x0200);
}

uint8_t MemoryMap::peekAbove(uint32_t linear) {
    if (linear >= TEXT_BUFFER && linear < TEXT_BUFFER_END)
        return std::as_const(vga_).textBuffer()[linear - TEXT_BUFFER];
    return state_.bytes[linear];
}

void MemoryMap::pokeAbove(uint32_t linear, uint8_t value) {
    if (linear >= TEXT_BUFFER && linear < TEXT_BUFFER_END) {
        vga_.textBuffer()[linear - TEXT_BUFFER] = value;
        return;
    }
    if (linear >= ROM_START) return;
    state_.bytes[linear] = value;
}

void MemoryMap::interrupt11(Registers& r) {
    r.ax = static_cast<uint16_t>(EQUIPMENT_BASE | (config_.fpu ? EQUIPMENT_FPU : 0));
}

void MemoryMap::interrupt12(Registers& r) { r.ax = config_.baseMemoryKb; }

void MemoryMap::interrupt15(Registers& r) {
    if (r.ah() == GET_EXTENDED_MEMORY) {
        r.ax = config_.extendedMemoryKb;
    } else {
        r.carry = true;
        r.setAh(FUNCTION_NOT_SUPPORTED);
    }
}

}  // namespace pc
