// The card's extended registers: the unlock/lock protocol, the memory size and the
// hardware pointer that serves as the mouse pointer of the whole program.
#include "card/card.h"

#include "card/mouse.h"
#include "card/ports.h"
#include "platform/services.h"

namespace {

constexpr uint8_t UNLOCK_VALUE = 0x12;
constexpr uint8_t LOCK_VALUE = 0x00;
constexpr uint8_t RESET_SYNCHRONOUS = 0x01;
constexpr uint8_t RESET_RUN = 0x03;

// The pattern area: offsets F000h-F03Fh of the A000h window, with the offset register
// at 10h on a 512 KB card so that the pattern lies above the planes' first 64 KB.
constexpr uint16_t PATTERN_OFFSET = 0xF000;
constexpr uint16_t PATTERN_BYTES = 64;
constexpr uint8_t WINDOW_OFFSET_512K = 0x10;

// The CRT controller base port the BIOS keeps at 0040:0063h; input status 1 lies above it.
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t CRTC_PORT_WORD = 0x0063;

// Pair n goes to F000h + n: the first byte into plane 0, the second into plane 1.
// Pairs 0-31 are the outline's 32 rows, pairs 32-63 the filled silhouette's.
constexpr uint8_t PointerPatternTable[64][2] = {
    {0xC0, 0x00}, {0xA0, 0x00}, {0x90, 0x00}, {0x88, 0x00}, {0x84, 0x00}, {0x82, 0x00}, {0x81, 0x00}, {0x80, 0x80},
    {0x80, 0x40}, {0x81, 0xE0}, {0x92, 0x00}, {0xA9, 0x00}, {0xC9, 0x00}, {0x84, 0x80}, {0x04, 0x80}, {0x03, 0x80},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0xC0, 0x00}, {0xE0, 0x00}, {0xF0, 0x00}, {0xF8, 0x00}, {0xFC, 0x00}, {0xFE, 0x00}, {0xFF, 0x00}, {0xFF, 0x80},
    {0xFF, 0xC0}, {0xFF, 0xE0}, {0xFE, 0x00}, {0xEF, 0x00}, {0xCF, 0x00}, {0x87, 0x80}, {0x07, 0x80}, {0x03, 0x80},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
};

void writeSequencerByte(uint8_t index, uint8_t value) {
    outPortByte(SEQUENCER_INDEX, index);
    outPortByte(SEQUENCER_DATA, value);
}

uint8_t patternWindowOffset() { return VideoMemoryCode != 0 ? WINDOW_OFFSET_512K : 0; }

}  // namespace

// The card's memory configuration; read at start-up, at every pointer set-up and by the
// video status screen.
uint16_t VideoMemoryCode = 0;

void waitVerticalRetrace() {
    uint16_t statusPort = static_cast<uint16_t>(peekWord(BIOS_DATA_SEGMENT, CRTC_PORT_WORD) + INPUT_STATUS_FROM_CRTC);
    while (inPortByte(statusPort) & STATUS_VERTICAL_RETRACE) {}
    while (!(inPortByte(statusPort) & STATUS_VERTICAL_RETRACE)) {}
}

void writeSequencer(uint8_t index, uint8_t value) {
    outPortWord(SEQUENCER_INDEX, static_cast<uint16_t>(index | value << 8));
}

void unlockExtensions() {
    waitVerticalRetrace();
    writeSequencer(SEQ_RESET, RESET_SYNCHRONOUS);
    writeSequencer(SEQ_EXTENSION_LOCK, UNLOCK_VALUE);
    writeSequencer(SEQ_RESET, RESET_RUN);
}

void lockExtensions() {
    waitVerticalRetrace();
    writeSequencer(SEQ_RESET, RESET_SYNCHRONOUS);
    writeSequencer(SEQ_EXTENSION_LOCK, LOCK_VALUE);
    writeSequencer(SEQ_RESET, RESET_RUN);
}

void setWindowOffsets(uint8_t offset0, uint8_t offset1) {
    unlockExtensions();
    outPortByte(GRAPHICS_INDEX, GC_OFFSET_1);
    outPortByte(GRAPHICS_DATA, offset1);
    outPortByte(GRAPHICS_INDEX, GC_OFFSET_0);
    outPortByte(GRAPHICS_DATA, offset0);
    lockExtensions();
}

void setPointerVisible(int16_t flag) {
    unlockExtensions();
    writeSequencerByte(SEQ_POINTER_ATTRIBUTES, static_cast<uint8_t>(flag));
    lockExtensions();
}

void selectPointerPattern(uint8_t n) {
    unlockExtensions();
    writeSequencerByte(SEQ_POINTER_PATTERN, n);
    lockExtensions();
}

void updatePointerPosition() {
    unlockExtensions();
    mouseCall(MOUSE_POSITION);
    writePointerPosition(static_cast<int16_t>(OutRegisters.x.cx), static_cast<int16_t>(OutRegisters.x.dx));
    lockExtensions();
}

// The index byte carries the coordinate's three low bits in bits 5-7; the data byte is the
// coordinate divided by 8.
void writePointerPosition(int16_t x, int16_t y) {
    outPortWord(SEQUENCER_INDEX, static_cast<uint16_t>((x << 5) + SEQ_POINTER_X));
    outPortWord(SEQUENCER_INDEX, static_cast<uint16_t>((y << 5) + SEQ_POINTER_Y));
}

// While sequencer 12h holds 03h the DAC call reaches the pointer's colours: register 00h
// is colour 0, register 3Fh colour 1. The pointer is shown afterwards.
void setPointerColour(int16_t colour, uint8_t red, uint8_t green, uint8_t blue) {
    constexpr uint8_t POINTER_COLOURS_AND_SHOWN = 0x03;
    constexpr uint8_t POINTER_SHOWN = 0x01;
    uint8_t reg = colour == 1 ? 0x3F : 0x00;
    unlockExtensions();
    writeSequencerByte(SEQ_POINTER_ATTRIBUTES, POINTER_COLOURS_AND_SHOWN);
    videoBiosCall(0x10, 0x10, 0x00, reg, green, blue, red, 0x00);
    writeSequencerByte(SEQ_POINTER_ATTRIBUTES, POINTER_SHOWN);
    lockExtensions();
}

void clearPointerPattern() {
    unlockExtensions();
    setWindowOffsets(patternWindowOffset(), 0);
    for (uint16_t n = 0; n < PATTERN_BYTES; ++n) {
        for (uint8_t mask = 0x01; mask <= 0x08; mask = static_cast<uint8_t>(mask << 1)) {
            writeSequencer(SEQ_MAP_MASK, mask);
            pokeByte(VIDEO_SEGMENT, static_cast<uint16_t>(PATTERN_OFFSET + n), 0x00);
        }
    }
    setWindowOffsets(0, 0);
    writeSequencer(SEQ_MAP_MASK, ALL_PLANES);
    lockExtensions();
}

void loadPointerPattern() {
    unlockExtensions();
    setWindowOffsets(patternWindowOffset(), 0);
    for (uint16_t n = 0; n < PATTERN_BYTES; ++n) {
        writeSequencer(SEQ_MAP_MASK, 0x01);
        pokeByte(VIDEO_SEGMENT, static_cast<uint16_t>(PATTERN_OFFSET + n), PointerPatternTable[n][0]);
        writeSequencer(SEQ_MAP_MASK, 0x02);
        pokeByte(VIDEO_SEGMENT, static_cast<uint16_t>(PATTERN_OFFSET + n), PointerPatternTable[n][1]);
    }
    setWindowOffsets(0, 0);
    writeSequencer(SEQ_MAP_MASK, ALL_PLANES);
    lockExtensions();
}

// The upper bits of the register come along: they are not masked off.
void readVideoMemorySize() {
    unlockExtensions();
    outPortByte(SEQUENCER_INDEX, SEQ_MEMORY_CONFIG);
    VideoMemoryCode = static_cast<uint16_t>(inPortByte(SEQUENCER_DATA) >> 3);
    lockExtensions();
}

void initHardwarePointer() {
    readVideoMemorySize();
    clearPointerPattern();
    loadPointerPattern();
    setPointerColour(1, 0, 0, 0);
    setPointerColour(0, 63, 63, 63);
    selectPointerPattern(0);
    setPointerVisible(1);
    updatePointerPosition();
}
