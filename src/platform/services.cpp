// The machine services over the simulated PC.
#include "platform/services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"

// Gives the program its interrupt, memory, port, video, keyboard, mouse and DOS calls by passing
// each one to the simulated PC that is current at that moment. Calls take one of three routes:
// register-level ones are copied into the machine's register set and raised as an interrupt, the
// drawing ones go straight to the video BIOS object, and the DOS ones go straight to the DOS
// object. The register blocks below are shared by the helpers that go through interruptCall, so
// values one helper leaves behind are still there when the next one starts. The font variables
// hold nothing useful until loadFontPointers has run.
RegisterBlock InRegisters;
RegisterBlock OutRegisters;
SegmentRegisters SegmentRecord;

uint16_t FontSegment;
uint16_t Font16Offset;
uint16_t Font14Offset;
uint16_t Font8Offset;

namespace {

// Looked up afresh on every call and not cached, so the services follow a change of current
// machine.
pc::Machine& machine() { return pc::currentMachine(); }
// Every DOS service below goes to the machine's DOS, which answers the program's own
// interrupt 21h calls too: one implementation of each function.
dos::Dos& machineDos() { return dos::of(machine()); }
pc::VideoBios& videoBios() { return pc::firmwareOf(machine()).videoBios(); }

// A000h:0010h gives A0010h. The sum is not cut to 20 bits: FFFFh:FFFFh gives 10FFEFh.
uint32_t linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) << 4) + offset; }

}  // namespace

// ---------------------------------------------------- the card's access state

namespace card_access {

uint8_t machinePeekByte(uint16_t segment, uint16_t offset) { return machine().peek(linear(segment, offset)); }

void machinePokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    machine().poke(linear(segment, offset), value);
}

// A word at offset FFFFh has its high byte at offset 0000h of the same segment.
uint16_t machinePeekWord(uint16_t segment, uint16_t offset) {
    // The linear address would run on into the next 64 KB: for 1000h:FFFFh the byte after 1FFFFh
    // is 20000h, while the wrapped one is at 10000h. That is why this one offset is split into two
    // byte reads.
    if (offset != 0xFFFF) return machine().peekWord(linear(segment, offset));
    const uint8_t low = peekByte(segment, offset);
    const uint8_t high = peekByte(segment, 0);
    return static_cast<uint16_t>(low | high << 8);
}

void machinePokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    if (offset != 0xFFFF) {
        machine().pokeWord(linear(segment, offset), value);
        return;
    }
    // The cast keeps the low byte, so 1234h puts 34h at FFFFh and then 12h at 0000h.
    pokeByte(segment, offset, static_cast<uint8_t>(value));
    pokeByte(segment, 0, static_cast<uint8_t>(value >> 8));
}

void machineOutPortByte(uint16_t port, uint8_t value) { machine().out(port, value); }

}  // namespace card_access

uint8_t inPortByte(uint16_t port) { return machine().in(port); }

// One thread and no interrupt handlers of the program's own: nothing to mask here.
void disableInterrupts() {}
void enableInterrupts() {}

// Everything is read from in before the interrupt and written to out after it, so both may point
// to the same block. BP is neither loaded nor stored here, so a call that answers in BP needs
// videoBiosCallFull. The cs and ss fields are left as they were.
uint16_t interruptCall(uint8_t number, RegisterBlock* in, RegisterBlock* out, SegmentRegisters* segments) {
    pc::Registers r;
    r.ax = in->x.ax;
    r.bx = in->x.bx;
    r.cx = in->x.cx;
    r.dx = in->x.dx;
    r.si = in->x.si;
    r.di = in->x.di;
    r.ds = segments->ds;
    r.es = segments->es;
    machine().interrupt(number, r);
    out->x.ax = r.ax;
    out->x.bx = r.bx;
    out->x.cx = r.cx;
    out->x.dx = r.dx;
    out->x.si = r.si;
    out->x.di = r.di;
    out->x.cflag = r.carry ? 1 : 0;
    segments->ds = r.ds;
    segments->es = r.es;
    return r.ax;
}

// Fills AX to DX completely, but SI and DI go in with whatever the last user of InRegisters left
// there, and DS and ES come from SegmentRecord.
uint16_t videoBiosCall(uint8_t ah, uint8_t al, uint8_t bh, uint8_t bl, uint8_t ch, uint8_t cl, uint8_t dh, uint8_t dl) {
    InRegisters.h.ah = ah;
    InRegisters.h.al = al;
    InRegisters.h.bh = bh;
    InRegisters.h.bl = bl;
    InRegisters.h.ch = ch;
    InRegisters.h.cl = cl;
    InRegisters.h.dh = dh;
    InRegisters.h.dl = dl;
    return interruptCall(0x10, &InRegisters, &OutRegisters, &SegmentRecord);
}

// Works on the caller's image alone, so InRegisters, OutRegisters and SegmentRecord keep their
// contents.
void videoBiosCallFull(FullRegisterImage* image) {
    pc::Registers r;
    r.ax = image->ax;
    r.bx = image->bx;
    r.cx = image->cx;
    r.dx = image->dx;
    r.bp = image->bp;
    r.si = image->si;
    r.di = image->di;
    r.ds = image->ds;
    r.es = image->es;
    r.carry = image->flags & 1;
    machine().interrupt(0x10, r);
    image->ax = r.ax;
    image->bx = r.bx;
    image->cx = r.cx;
    image->dx = r.dx;
    image->bp = r.bp;
    image->si = r.si;
    image->di = r.di;
    // Only the carry bit is taken from the result: 0202h becomes 0203h when carry comes back set,
    // and the other flag bits stay as the caller gave them.
    image->flags = static_cast<uint16_t>((image->flags & ~1u) | (r.carry ? 1 : 0));
    image->ds = r.ds;
    image->es = r.es;
}

// Three font queries (AX = 1130h), all fonts taken to lie in the 8x16 font's segment.
void loadFontPointers() {
    // The order matters to the branches below: 06h asks for the 8x16 font, 02h for the 8x14 and
    // 03h for the 8x8.
    constexpr uint8_t FONT_SELECTORS[3] = {0x06, 0x02, 0x03};
    for (int i = 0; i < 3; ++i) {
        FullRegisterImage image{};
        image.ax = 0x1130;
        // The selector belongs in BH: 06h becomes BX = 0600h, with BL zero.
        image.bx = static_cast<uint16_t>(FONT_SELECTORS[i] << 8);
        image.flags = 0x0202;  // the current flags: interrupts enabled
        videoBiosCallFull(&image);
        if (i == 0) {
            // BP holds the offset and ES the segment. ES is kept from this first query only.
            FontSegment = image.es;
            Font16Offset = image.bp;
        } else if (i == 1) {
            Font14Offset = image.bp;
        } else {
            Font8Offset = image.bp;
        }
    }
}

// Interrupt 16h, AH = 01h: the zero flag is clear when a key waits. The program's
// register blocks are left alone, as the C library's keyboard check leaves them.
uint16_t keyWaiting() {
    pc::Registers r;
    r.ax = 0x0100;
    machine().interrupt(0x16, r);
    return r.zero ? 0 : 1;
}

// Goes through DOS, whereas keyWaiting asks the keyboard interrupt directly.
uint16_t readKey() { return machineDos().readKey(); }

// Function 02h returns the shift flags in AL. This overwrites AH in InRegisters and all of
// OutRegisters.
void clearNumLock() {
    InRegisters.h.ah = 0x02;
    interruptCall(0x16, &InRegisters, &OutRegisters, &SegmentRecord);
    uint8_t flags = OutRegisters.h.al;
    // 0000:0417h is the same byte as 0040:0017h. Subtracting is exact because bit 5 is known to be
    // set: A0h becomes 80h and no other bit changes.
    if (flags & 0x20) pokeByte(0x0000, 0x0417, static_cast<uint8_t>(flags - 0x20));
}

// The result is a copy, so it stays valid after a later interrupt call overwrites OutRegisters.
MouseState readMousePress() {
    InRegisters.x.ax = 0x0005;
    InRegisters.x.bx = 0x0000;
    interruptCall(0x33, &InRegisters, &OutRegisters, &SegmentRecord);
    return MouseState{OutRegisters.x.ax, OutRegisters.x.bx, OutRegisters.x.cx, OutRegisters.x.dx};
}

// ---------------------------------------------------------------- graphics

void setVideoMode(int16_t mode) { videoBiosCall(0x00, static_cast<uint8_t>(mode), 0, 0, 0, 0, 0, 0); }
void setColor(int16_t colour) { videoBios().setColor(colour); }
void drawRectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    videoBios().rectangle(control, x1, y1, x2, y2);
}
void moveTo(int16_t x, int16_t y) { videoBios().moveTo(x, y); }
void lineTo(int16_t x, int16_t y) { videoBios().lineTo(x, y); }
void setPixel(int16_t x, int16_t y) { videoBios().setPixel(x, y); }
void drawEllipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    videoBios().ellipse(control, x1, y1, x2, y2);
}
void floodFill(int16_t x, int16_t y, int16_t boundaryColour) { videoBios().floodFill(x, y, boundaryColour); }

void setTextPosition(int16_t row, int16_t column) {
    // The machine is told the row as well as the video BIOS, and before the position moves.
    machine().noteTextPosition(row);
    videoBios().setTextPosition(row, column);
}

void consoleWriteChar(uint8_t code) { videoBios().consoleWrite(code); }

void printStandardOutput(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text needs, not what it stored. A 2000-character
    // result is therefore cut to the 1023 characters that fit before the NUL, and a negative
    // return, a formatting error, prints nothing.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    machine().standardOutput(std::string_view(buffer, length));
}

// -------------------------------------------------------------------- DOS

uint16_t dosGetDrive() { return static_cast<uint16_t>(machineDos().currentDrive() + 1); }

// As DOS 0Eh takes it in DL: drive 0 (no drive) is FFh there, which selects nothing.
void dosSetDrive(uint16_t drive) { machineDos().selectDrive(static_cast<uint8_t>(drive - 1)); }

int16_t dosGetCurrentDirectory(uint16_t drive, char* buffer) {
    return static_cast<int16_t>(machineDos().getCurrentDirectory(drive, buffer));
}

int16_t dosChangeDirectory(const char* path) { return static_cast<int16_t>(machineDos().changeDirectory(path)); }

int16_t dosFindFirst(const char* pattern, uint8_t attributes, FindRecord* record) {
    return static_cast<int16_t>(machineDos().findFirst(pattern, attributes, record));
}

// No pattern is passed again: the search continues from the record, so it must be the one
// dosFindFirst filled.
int16_t dosFindNext(FindRecord* record) { return static_cast<int16_t>(machineDos().findNext(record)); }

void dosGetDateTime(DosDateTime* now) { machineDos().getDateTime(now); }

int16_t fileOpenText(const char* path) { return static_cast<int16_t>(machineDos().openText(path)); }

int16_t fileReadLine(int16_t handle, char* buffer, int16_t size) {
    return static_cast<int16_t>(machineDos().readLine(handle, buffer, size));
}

int32_t fileTell(int16_t handle) { return machineDos().tell(handle); }
void fileSeek(int16_t handle, int32_t position) { machineDos().seek(handle, position); }
void fileClose(int16_t handle) { machineDos().close(handle); }

int16_t runCommandLine(const char* line) { return static_cast<int16_t>(machineDos().runCommandLine(line)); }

// Turns settle's true for success into the 0 that callers test for.
int16_t finishCommandLines() { return machineDos().settle() ? 0 : 1; }

int16_t spawnProgram(const char* path, const char* argumentZero) {
    return static_cast<int16_t>(machineDos().spawn(path, argumentZero));
}

int16_t execProgram(const char* path, const char* argumentZero) {
    return static_cast<int16_t>(machineDos().exec(path, argumentZero));
}

// Declared noreturn, so callers may have no code after it; the DOS exit must not come back here.
void exitWithStatus(int16_t status) { machineDos().exit(status); }
