// Off-screen save and restore of screen areas.
//
// A rectangle of the screen is copied, one bit plane at a time and 16 bits at
// a time, into the video memory beyond the visible rows (SaveAreaOffset on),
// and back. Row k of a saved rectangle lies at the offset + 80 * k in every
// plane. There is one save area: a save overwrites whatever the last one left.
#include "ui/save_area.h"

#include "card/ports.h"
#include "platform/services.h"
#include "ui/layout.h"

// Direction of copyAreaPlane.
constexpr int16_t TO_SAVE_AREA = 0;
constexpr int16_t FROM_SAVE_AREA = 1;

// The message box saves a wider span than closeMessageBox restores; the box ends inside both.
constexpr int16_t MESSAGE_BOX_X = 34;
constexpr int16_t MESSAGE_BOX_Y = 220;
constexpr int16_t MESSAGE_BOX_RESTORE_WIDTH = 562;
constexpr int16_t MESSAGE_BOX_HEIGHT = 54;

// The work area as the file viewer covers it.
constexpr int16_t WORK_AREA_X = 15;
constexpr int16_t WORK_AREA_Y = 64;
constexpr int16_t WORK_AREA_WIDTH = 601;
constexpr int16_t WORK_AREA_HEIGHT = 276;

void saveArea(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t offset) {
    for (uint8_t p = 0; p < 4; ++p)
        copyAreaPlane(x, y, width, height, p, static_cast<uint8_t>(1 << p), offset, TO_SAVE_AREA);
    restoreMapMask();
}

void restoreArea(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t offset) {
    for (uint8_t p = 0; p < 4; ++p)
        copyAreaPlane(x, y, width, height, p, static_cast<uint8_t>(1 << p), offset, FROM_SAVE_AREA);
    restoreMapMask();
}

void copyAreaPlane(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t plane, uint8_t mapMask, uint16_t offset,
                   int16_t direction) {
    const uint16_t s = static_cast<uint16_t>(y * BYTES_PER_ROW + x / 8);
    const uint16_t n = static_cast<uint16_t>(((width / 8 + 1) / 2) + 1);
    const uint16_t rows = static_cast<uint16_t>(height);
    for (uint16_t k = 0; k < rows; ++k) {
        const uint16_t screenOffset = static_cast<uint16_t>(s + BYTES_PER_ROW * k);
        const uint16_t saveOffset = static_cast<uint16_t>(offset + BYTES_PER_ROW * k);
        if (direction == TO_SAVE_AREA)
            copyPlaneToSave(screenOffset, saveOffset, plane, mapMask, n);
        else
            copyPlaneFromSave(screenOffset, saveOffset, plane, mapMask, n);
    }
}

// One word of one plane from source to destination: read through the read map
// select, write through the map mask (write mode 0, set/reset off, bit mask FFh).
// Inlined into the two runs: the four register writes and the two accesses of every word
// are the copy's whole cost, and a call around them was a good part of it.
__attribute__((always_inline)) static inline void copyPlaneWord(uint16_t source, uint16_t destination, uint8_t plane,
                                                                uint8_t mapMask) {
    outPortByte(GRAPHICS_INDEX, GC_READ_MAP_SELECT);
    outPortByte(GRAPHICS_DATA, plane);
    const uint16_t word = peekWord(VIDEO_SEGMENT, source);
    outPortByte(SEQUENCER_INDEX, SEQ_MAP_MASK);
    outPortByte(SEQUENCER_DATA, mapMask);
    pokeWord(VIDEO_SEGMENT, destination, word);
}

void copyPlaneToSave(uint16_t screenOffset, uint16_t saveOffset, uint8_t plane, uint8_t mapMask, uint16_t words) {
    uint16_t source = screenOffset;
    uint16_t destination = saveOffset;
    for (uint16_t i = 0; i < words; ++i) {
        copyPlaneWord(source, destination, plane, mapMask);
        source = static_cast<uint16_t>(source + 2);
        destination = static_cast<uint16_t>(destination + 2);
    }
}

void copyPlaneFromSave(uint16_t screenOffset, uint16_t saveOffset, uint8_t plane, uint8_t mapMask, uint16_t words) {
    uint16_t source = saveOffset;
    uint16_t destination = screenOffset;
    for (uint16_t i = 0; i < words; ++i) {
        copyPlaneWord(source, destination, plane, mapMask);
        source = static_cast<uint16_t>(source + 2);
        destination = static_cast<uint16_t>(destination + 2);
    }
}

void restoreMapMask() {
    outPortByte(SEQUENCER_INDEX, SEQ_MAP_MASK);
    outPortByte(SEQUENCER_DATA, ALL_PLANES);
}

void saveWorkArea() { saveArea(WORK_AREA_X, WORK_AREA_Y, WORK_AREA_WIDTH, WORK_AREA_HEIGHT, SaveAreaOffset); }

void restoreWorkArea() { restoreArea(WORK_AREA_X, WORK_AREA_Y, WORK_AREA_WIDTH, WORK_AREA_HEIGHT, SaveAreaOffset); }

void closeMessageBox() {
    restoreArea(MESSAGE_BOX_X, MESSAGE_BOX_Y, MESSAGE_BOX_RESTORE_WIDTH, MESSAGE_BOX_HEIGHT, SaveAreaOffset);
}
