// The card's access state: the registers and derived values of its A000h window and of its
// sequencer and graphics controller index and data ports, the ones the drawing routines write
// by the thousand, and the window's read and write logic over them. The card (vga.h) keeps
// them here as its one copy; the machine services (platform/services.h) answer the window and
// the common port writes inline from them. Part of the services interface, so that both sides
// see the one layout and the one logic.
//
// The registers are 64 bits wide on purpose: the window's paths store into the planes (32-bit
// words) and the dirty marks (16 bits) between their reads of the registers, and a store may
// alias any object of its own type. Of a width that neither has, the registers stay in the
// compiler's hands across those stores: in a drawing loop a register just written is not read
// back from memory, and one the loop writes with the same value every time is stored once.
#pragma once
#include <cstdint>

namespace card_access {

using Register = uint64_t;

struct CardAccess {
    // The four planes, plane p in bits 8p-8p+7 of each word, and one mark per 64 bytes of plane
    // address: arrays of their own, apart from each other and from every register here, which
    // restrict tells the compiler, so that it may keep the registers a loop writes over and
    // over in its own registers and store them once.
    uint32_t* __restrict planes = nullptr;
    uint16_t* __restrict dirtyBlocks = nullptr;
    Register planeMask = 0;           // plane size - 1
    Register windowBase = 0;          // 4096 x graphics 09h, the card's window offset
    Register latches = 0;             // the four latches, packed as the planes
    Register addressingOn = 1;        // video BIOS 12h, BL = 32h; writes are lost while 0

    Register seqIndex = 0;           // 3C4h, all eight bits (the pointer position rides in them)
    Register gcIndex = 0;            // 3CEh
    Register mapMask = 0x0F;         // sequencer 02h
    Register setReset = 0x00;        // graphics 00h
    Register enableSetReset = 0x00;  // graphics 01h
    Register readMapSelect = 0x00;   // graphics 04h
    Register bitMask = 0xFF;         // graphics 08h
    Register modeAndRotate = 0x00;   // the write mode bits of graphics 05h | graphics 03h (0: write
                                     // mode 0, no rotation, the replace function)

    // Derived whenever one of the registers above or the card's graphics 02h, 03h, 05h or 07h
    // changes.
    Register planeSelect = 0xFFFFFFFF;   // map mask: a byte of ones per plane
    Register setResetBytes = 0;          // set/reset: a byte of ones per plane whose bit is set
    Register enableSetResetBytes = 0;    // likewise for enable set/reset
    Register bitMaskBytes = 0xFFFFFFFF;  // the bit mask in all four bytes
    Register readShift = 0;              // 8 x read map select
    Register readMode = 0;               // bit 3 of graphics 05h
    Register compareBytes = 0;           // graphics 02h (colour compare), a byte per plane
    Register careBytes = 0xFFFFFFFF;     // graphics 07h (colour don't care), likewise
    Register writeMode = 0;              // bits 0-1 of graphics 05h
    Register rotate = 0;                 // bits 0-2 of graphics 03h
    // Bits 3-4 of graphics 03h as masks: result = ((data & (latches | keep)) | (latches & set))
    // ^ (latches & flip).
    Register functionKeep = 0xFFFFFFFF;  // 0 for AND
    Register functionSet = 0;            // ones for OR
    Register functionFlip = 0;           // ones for XOR
    // Video addressing on, write mode 0, no rotation, replace, bit mask FFh, set/reset disabled:
    // a byte written lands unchanged in every plane the map mask enables.
    Register plain = 1;

    static constexpr uint32_t planeBytes(unsigned bits) { return ((bits & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu; }
    void updatePlain() { plain = addressingOn && (modeAndRotate | enableSetReset) == 0 && bitMask == 0xFF; }
};

// The plane address of an offset of the A000h window.
inline uint32_t planeAddress(const CardAccess& card, uint16_t offset) {
    return static_cast<uint32_t>((offset + card.windowBase) & card.planeMask);
}

// The byte at a plane address, through the latches: every read loads them, even one the
// program throws away (the pixel routine reads only to fill them before its masked write).
// Read mode 0 gives the plane of read map select; read mode 1 a bit set where every plane
// that counts matches the colour compare.
[[gnu::always_inline]] inline uint8_t readByte(CardAccess& card, uint32_t addr) {
    const uint32_t latches = card.planes[addr];
    card.latches = latches;
    if (card.readMode == 0) [[likely]]
        return static_cast<uint8_t>(latches >> card.readShift);
    const uint32_t differ = static_cast<uint32_t>((latches ^ card.compareBytes) & card.careBytes);
    return static_cast<uint8_t>(~(differ | (differ >> 8) | (differ >> 16) | (differ >> 24)));
}

// A byte written at a plane address (with video addressing on): through the write mode,
// rotation, function, set/reset and bit mask into the planes the map mask enables, and its
// 64-byte block marked.
[[gnu::always_inline]] inline void writeByte(CardAccess& card, uint32_t addr, uint8_t value) {
    card.dirtyBlocks[addr >> 6] = 1;
    uint32_t& cell = card.planes[addr];
    const uint32_t select = static_cast<uint32_t>(card.planeSelect);
    if (card.plain) [[likely]] {
        cell = (cell & ~select) | (value * 0x01010101u & select);
        return;
    }
    const uint32_t latches = static_cast<uint32_t>(card.latches);
    const uint32_t setReset = static_cast<uint32_t>(card.setResetBytes);
    const uint32_t enable = static_cast<uint32_t>(card.enableSetResetBytes);
    uint32_t mask = static_cast<uint32_t>(card.bitMaskBytes);
    uint32_t data;
    if (card.modeAndRotate == 0) [[likely]] {
        // Write mode 0, no rotation, replace: the pixel routine's write, set/reset colouring
        // the bits the bit mask lets through.
        data = (value * 0x01010101u & ~enable) | (setReset & enable);
    } else {
        const unsigned n = static_cast<unsigned>(card.rotate);
        const uint32_t rotated = ((uint32_t{value} >> n) | (uint32_t{value} << (8 - n))) & 0xFFu;
        switch (card.writeMode) {
        case 0: data = (rotated * 0x01010101u & ~enable) | (setReset & enable); break;
        case 1: cell = (cell & ~select) | (latches & select); return;
        case 2: data = CardAccess::planeBytes(value); break;
        default:  // 3: the rotated byte ANDed with the bit mask selects, set/reset gives the colour
            mask &= rotated * 0x01010101u;
            data = setReset;
            break;
        }
        data = static_cast<uint32_t>(((data & (latches | card.functionKeep)) | (latches & card.functionSet)) ^
                                     (latches & card.functionFlip));
    }
    data = (data & mask) | (latches & ~mask);
    cell = (cell & ~select) | (data & select);
}

// The current machine's card keeps its state here, at a fixed address, so that the inline
// paths reach it without loading a pointer or asking which machine is current: the machine
// made current binds its card here at once (Vga::bindAccess); with none current Bound holds
// no card's state, and nothing may reach the window.
extern CardAccess Bound;

// The current machine's memory, 00000h-FFFFFh, as its memory map holds it (null with none
// current): the inline paths read the ROMs above C0000h from it, the fonts of the text routines.
extern const uint8_t* BoundMemory;
constexpr uint32_t ROM_START = 0xC0000, MEMORY_END = 0x100000;

}  // namespace card_access
