// The machine services: the only way the program reaches the machine.
// Under DOS each of these is one interrupt or one port access; here they are
// answered by the simulated PC: its hardware (platform/pc), firmware and DOS.
#pragma once

#include <cstdint>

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

uint8_t peekByte(uint16_t segment, uint16_t offset);
void pokeByte(uint16_t segment, uint16_t offset, uint8_t value);
// 16-bit access, low byte at offset (two byte accesses in address order).
uint16_t peekWord(uint16_t segment, uint16_t offset);
void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);

uint8_t inPortByte(uint16_t port);
void outPortByte(uint16_t port, uint8_t value);
// Low byte to port, high byte to port + 1, as one word access.
void outPortWord(uint16_t port, uint16_t value);

void disableInterrupts();
void enableInterrupts();

// ------------------------------------------------------------------ interrupts

// Loads the registers from in (DS, ES from segments), raises interrupt number,
// stores registers and carry into out and DS, ES into segments; returns AX.
uint16_t interruptCall(uint8_t number, RegisterBlock* in, RegisterBlock* out, SegmentRegisters* segments);

// Interrupt 10h with the eight byte halves given; returns AX.
uint16_t videoBiosCall(uint8_t ah, uint8_t al, uint8_t bh, uint8_t bl, uint8_t ch, uint8_t cl, uint8_t dh,
                       uint8_t dl);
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

// The search record of find first / find next (4Eh / 4Fh).
struct FindRecord {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // 8.3 with the dot, NUL-terminated
};
// 0 when an entry was found.
int16_t dosFindFirst(const char* pattern, uint8_t attributes, FindRecord* record);
int16_t dosFindNext(FindRecord* record);

struct DosDateTime {
    uint16_t year;   // 1980 ...
    uint8_t month;   // 1 - 12
    uint8_t day;     // 1 - 31
    uint8_t weekday; // 0 = Sunday
    uint8_t hour, minute, second, hundredths;
};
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
