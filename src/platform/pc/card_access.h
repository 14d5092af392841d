// The card's access state: the registers and derived values of its A000h window and of its
// sequencer and graphics controller index and data ports, the ones the drawing routines write
// by the thousand. The card (vga.h) keeps them here as its one copy; the machine services
// (platform/services.h) answer the common accesses inline from them. Part of the services
// interface, so that both sides see the one layout.
//
// The fields are 16 and 32 bits wide on purpose: a store through a byte may alias any object,
// so after one the compiler would load every pointer it holds again.
#pragma once
#include <cstdint>

namespace card_access {

struct CardAccess {
    uint32_t* planes = nullptr;       // the four planes, plane p in bits 8p-8p+7 of each word
    uint16_t* dirtyBlocks = nullptr;  // one mark per 64 bytes of plane address
    uint32_t planeMask = 0;           // plane size - 1
    uint32_t windowBase = 0;          // 4096 x graphics 09h, the card's window offset
    uint32_t latches = 0;             // the four latches, packed as the planes
    uint32_t addressingOn = 1;        // video BIOS 12h, BL = 32h; writes are lost while 0

    uint16_t seqIndex = 0;           // 3C4h, all eight bits (the pointer position rides in them)
    uint16_t gcIndex = 0;            // 3CEh
    uint16_t mapMask = 0x0F;         // sequencer 02h
    uint16_t setReset = 0x00;        // graphics 00h
    uint16_t enableSetReset = 0x00;  // graphics 01h
    uint16_t readMapSelect = 0x00;   // graphics 04h
    uint16_t bitMask = 0xFF;         // graphics 08h
    uint16_t modeAndRotate = 0x00;   // the write mode bits of graphics 05h | graphics 03h (0: write
                                     // mode 0, no rotation, the replace function)

    // Derived whenever one of the registers above changes.
    uint32_t planeSelect = 0xFFFFFFFF;   // map mask: a byte of ones per plane
    uint32_t setResetBytes = 0;          // set/reset: a byte of ones per plane whose bit is set
    uint32_t enableSetResetBytes = 0;    // likewise for enable set/reset
    uint32_t bitMaskBytes = 0xFFFFFFFF;  // the bit mask in all four bytes
    uint32_t readShift = 0;              // 8 x read map select
    uint32_t readMode = 0;               // bit 3 of graphics 05h
    // Write mode 0, no rotation, replace, bit mask FFh, set/reset disabled: a byte written
    // lands unchanged in every plane the map mask enables.
    uint32_t plain = 1;

    static constexpr uint32_t planeBytes(unsigned bits) { return ((bits & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu; }
    void updatePlain() { plain = (modeAndRotate | enableSetReset) == 0 && bitMask == 0xFF; }
};

// The current machine's card keeps its state here, at a fixed address, so that the inline
// paths reach it without loading a pointer: Bound holds the state of the machine BoundMachine's
// card (none while BoundMachine is null). The services bind the current machine's card when
// it is another (Vga::bindAccess); a card that goes away while bound clears BoundMachine.
extern CardAccess Bound;
extern const void* BoundMachine;

}  // namespace card_access
