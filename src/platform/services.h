// The machine services: the only way the program reaches the machine.
// Under DOS each of these is one interrupt or one port access; here they are
// answered by the simulated PC: its hardware (platform/pc), firmware and DOS.
#pragma once

#include <cstdint>

#include "platform/dos/records.h"
#include "platform/pc/card_access.h"

// ---------------------------------------------------------------- registers

// The registers of one interrupt call. Word view x, byte view h (low byte first).
struct WordRegisters {
    uint16_t ax, bx, cx, dx, si, di, cflag;
};
struct ByteRegisters {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union RegisterBlock {
    WordRegisters x;
    ByteRegisters h;
};
struct SegmentRegisters {
    uint16_t es, cs, ss, ds;
};

// The program's two register blocks (going in, coming back) and its segment record.
// Every interrupt call overwrites OutRegisters, so a result is read before the next call.
extern RegisterBlock InRegisters;
extern RegisterBlock OutRegisters;
extern SegmentRegisters SegmentRecord;

// AX, BX, CX, DX, BP, SI, DI, flags, DS, ES: for the one video BIOS call that answers in ES:BP.
struct FullRegisterImage {
    uint16_t ax, bx, cx, dx, bp, si, di, flags, ds, es;
};

// ------------------------------------------------------------ memory, ports

// The memory and port accesses that the drawing routines make by the thousand are defined
// inline at the end of this file (see "the card's access state").
inline uint8_t peekByte(uint16_t segment, uint16_t offset);
inline void pokeByte(uint16_t segment, uint16_t offset, uint8_t value);
// 16-bit access, low byte at offset (two byte accesses in address order).
inline uint16_t peekWord(uint16_t segment, uint16_t offset);
inline void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);

uint8_t inPortByte(uint16_t port);
inline void outPortByte(uint16_t port, uint8_t value);
// Low byte to port, high byte to port + 1, as one word access.
inline void outPortWord(uint16_t port, uint16_t value);

// ---------------------------------------------------- the card's access state

// The drawing routines' traffic is the A000h window and the card's sequencer and graphics
// controller index and data ports: ten port writes and a read-write for every pixel of text,
// four port writes and two word accesses for every word a save or restore copies. The
// services above answer the common cases of those inline (defined at the end of this file)
// from the card's access state (platform/pc/card_access.h); everything else goes to the machine.
namespace card_access {

constexpr uint16_t WINDOW_SEGMENT = 0xA000;
constexpr uint16_t SEQUENCER_INDEX = 0x3C4, SEQUENCER_DATA = 0x3C5;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE, GRAPHICS_DATA = 0x3CF;

// Everything the inline paths leave to the machine: its memory map, its port table and the
// card's complete register logic.
uint8_t machinePeekByte(uint16_t segment, uint16_t offset);
void machinePokeByte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t machinePeekWord(uint16_t segment, uint16_t offset);
void machinePokeWord(uint16_t segment, uint16_t offset, uint16_t value);
void machineOutPortByte(uint16_t port, uint8_t value);

}  // namespace card_access

namespace card_access {

// The current machine's card: always Bound, which the machine made current has filled.
inline CardAccess& current() { return Bound; }

}  // namespace card_access

// The A000h window is answered here in full, every read and write mode, from the card's
// access state: no access to it leaves the inline path, so a drawing loop is all the
// compiler's to keep tight. A read loads the latches, even one the program discards
// (plotPixel reads only to fill them). The ROMs above C0000h (the fonts) are read from the
// machine's memory as it holds them; everything else goes to the machine.
[[gnu::always_inline]] inline uint8_t peekByte(uint16_t segment, uint16_t offset) {
    if (segment == card_access::WINDOW_SEGMENT) {
        card_access::CardAccess& card = card_access::current();
        return card_access::readByte(card, card_access::planeAddress(card, offset));
    }
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    if (linear >= card_access::ROM_START && linear < card_access::MEMORY_END && card_access::BoundMemory != nullptr)
        return card_access::BoundMemory[linear];
    return card_access::machinePeekByte(segment, offset);
}

[[gnu::always_inline]] inline void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (segment == card_access::WINDOW_SEGMENT) {
        // The plain state (which has video addressing on) first: one test for the common case.
        card_access::CardAccess& card = card_access::current();
        if (card.plain) [[likely]]
            card_access::writeByte(card, card_access::planeAddress(card, offset), value);
        else if (card.addressingOn)
            card_access::writeByte(card, card_access::planeAddress(card, offset), value);
        return;
    }
    card_access::machinePokeByte(segment, offset, value);
}

// A word at FFFFh has its high byte at 0000h of the same segment: (offset + 1) wraps as a
// 16-bit offset, in the window as anywhere else.
[[gnu::always_inline]] inline uint16_t peekWord(uint16_t segment, uint16_t offset) {
    if (segment == card_access::WINDOW_SEGMENT) {
        // Two reads in address order: the latches keep the second byte's planes.
        card_access::CardAccess& card = card_access::current();
        const uint8_t low = card_access::readByte(card, card_access::planeAddress(card, offset));
        const uint8_t high =
            card_access::readByte(card, card_access::planeAddress(card, static_cast<uint16_t>(offset + 1)));
        return static_cast<uint16_t>(low | high << 8);
    }
    return card_access::machinePeekWord(segment, offset);
}

[[gnu::always_inline]] inline void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    if (segment == card_access::WINDOW_SEGMENT) {
        card_access::CardAccess& card = card_access::current();
        const uint32_t first = card_access::planeAddress(card, offset);
        const uint32_t second = card_access::planeAddress(card, static_cast<uint16_t>(offset + 1));
        if (card.plain) [[likely]] {
            card_access::writeByte(card, first, static_cast<uint8_t>(value));
            card_access::writeByte(card, second, static_cast<uint8_t>(value >> 8));
        } else if (card.addressingOn) {
            card_access::writeByte(card, first, static_cast<uint8_t>(value));
            card_access::writeByte(card, second, static_cast<uint8_t>(value >> 8));
        }
        return;
    }
    card_access::machinePokeWord(segment, offset, value);
}

// The index ports, the map mask and the four graphics registers of the pixel and copy
// routines; every other port and register goes to the machine. Always inlined: the port is
// a constant at every call, and the switch then folds to the one case.
[[gnu::always_inline]] inline void outPortByte(uint16_t port, uint8_t value) {
    card_access::CardAccess& card = card_access::current();
    switch (port) {
    case card_access::SEQUENCER_INDEX: card.seqIndex = value; return;
    case card_access::GRAPHICS_INDEX: card.gcIndex = value; return;
    case card_access::SEQUENCER_DATA: {
        if ((card.seqIndex & 0x1F) == 0x02) {  // the card decodes five index bits
            card.mapMask = value & 0x0F;
            card.planeSelect = card_access::CardAccess::planeBytes(value);
            return;
        }
        break;
    }
    case card_access::GRAPHICS_DATA: {
        switch (card.gcIndex) {
        case 0x00:
            card.setReset = value & 0x0F;
            card.setResetBytes = card_access::CardAccess::planeBytes(value);
            return;
        case 0x01:
            card.enableSetReset = value & 0x0F;
            card.enableSetResetBytes = card_access::CardAccess::planeBytes(value);
            card.updatePlain();
            return;
        case 0x04:
            card.readMapSelect = value & 0x03;
            card.readShift = 8u * (value & 0x03);
            return;
        case 0x08:
            card.bitMask = value;
            card.bitMaskBytes = value * 0x01010101u;
            card.updatePlain();
            return;
        default: break;
        }
        break;
    }
    default: break;
    }
    card_access::machineOutPortByte(port, value);
}

[[gnu::always_inline]] inline void outPortWord(uint16_t port, uint16_t value) {
    outPortByte(port, static_cast<uint8_t>(value));
    outPortByte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void disableInterrupts();
void enableInterrupts();

// ------------------------------------------------------------------ interrupts

// Loads the registers from in (DS, ES from segments), raises interrupt number,
// stores registers and carry into out and DS, ES into segments; returns AX.
uint16_t interruptCall(uint8_t number, RegisterBlock* in, RegisterBlock* out, SegmentRegisters* segments);

// Interrupt 10h with the eight byte halves given; returns AX.
uint16_t videoBiosCall(uint8_t ah, uint8_t al, uint8_t bh, uint8_t bl, uint8_t ch, uint8_t cl, uint8_t dh, uint8_t dl);
// Interrupt 10h with all ten registers in and out.
void videoBiosCallFull(FullRegisterImage* image);

// ROM font pointers, filled by loadFontPointers.
extern uint16_t FontSegment;
extern uint16_t Font16Offset;
extern uint16_t Font14Offset;
extern uint16_t Font8Offset;
void loadFontPointers();

// ------------------------------------------------------------------ keyboard

// 1 when a key is waiting (interrupt 16h, AH = 01h); the key stays in the buffer.
uint16_t keyWaiting();
// The next key code without echo (DOS 08h): an extended key yields 0, then its scan code.
uint16_t readKey();
// Clears NumLock (bit 5 of 0040:0017h) when it is set; writes nothing otherwise.
void clearNumLock();

// --------------------------------------------------------------------- mouse

// The left button's press report (mouse function 05h, BX = 0) as OutRegisters holds it.
struct MouseState {
    uint16_t buttons;  // AX: bit 0 = left button down now
    uint16_t presses;  // BX: presses since the previous report
    uint16_t x;        // CX: x of the last press
    uint16_t y;        // DX: y of the last press
};
MouseState readMousePress();

// ----------------------------------------------------------- graphics layer

constexpr int16_t GRAPHICS_MODE = 0x12;  // 640x480, 16 colours
constexpr int16_t TEXT_MODE = 0x03;      // 80x25 colour text
constexpr int16_t GRAPH_BORDER = 2;
constexpr int16_t GRAPH_FILL = 3;

void setVideoMode(int16_t mode);
void setColor(int16_t colour);
void drawRectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void moveTo(int16_t x, int16_t y);
void lineTo(int16_t x, int16_t y);
void setPixel(int16_t x, int16_t y);
void drawEllipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void floodFill(int16_t x, int16_t y, int16_t boundaryColour);
// Text position for console output, row and column counted from 1.
void setTextPosition(int16_t row, int16_t column);
// One character to the console at the text position, which then advances
// (mode 12h: the 80x30 grid of 8x16 cells; mode 03h: the 80x25 text screen).
void consoleWriteChar(uint8_t code);

// Formatted output to standard output (printf conventions): reaches the host's
// standard output and the console at the text position.
void printStandardOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------- DOS

// Current drive, 1 = A (DOS 19h answers 0 = A; this is that plus one).
uint16_t dosGetDrive();
// Select drive, 1 = A (DOS 0Eh).
void dosSetDrive(uint16_t drive);
// Current directory of drive (0 = current, 1 = A) without drive and leading
// backslash, as DOS 47h reports it, into 64 bytes; 0 on success.
int16_t dosGetCurrentDirectory(uint16_t drive, char* buffer);
// Change directory (DOS 3Bh); 0 on success, non-zero on failure.
int16_t dosChangeDirectory(const char* path);

// The search record of find first / find next (4Eh / 4Fh): FindRecord (platform/dos/records.h).
// 0 when an entry was found.
int16_t dosFindFirst(const char* pattern, uint8_t attributes, FindRecord* record);
int16_t dosFindNext(FindRecord* record);

void dosGetDateTime(DosDateTime* now);

// Text files, read as text: CR LF becomes one '\n'; a Ctrl-Z byte ends the text.
// Handles are small non-negative numbers; -1 means the open failed.
int16_t fileOpenText(const char* path);
// Reads at most size - 1 characters up to and including '\n' and a NUL after them.
// Returns 0 at the end of the text (nothing read), 1 otherwise.
int16_t fileReadLine(int16_t handle, char* buffer, int16_t size);
int32_t fileTell(int16_t handle);
void fileSeek(int16_t handle, int32_t position);
void fileClose(int16_t handle);

// Runs one line through the command interpreter named by COMSPEC with /c; its status.
int16_t runCommandLine(const char* line);
// What the command lines run so far wrote lands on the disks, all of it together: 0, or 1 when
// it could not (and nothing of it did). The machine does this too when the program next waits.
int16_t finishCommandLines();
// Runs a program and waits for it; -1 when it cannot be started.
int16_t spawnProgram(const char* path, const char* argumentZero);
// Starts a program in place of this one; returns -1 only when that fails.
int16_t execProgram(const char* path, const char* argumentZero);

// Ends the program with an exit status.
[[noreturn]] void exitWithStatus(int16_t status);
