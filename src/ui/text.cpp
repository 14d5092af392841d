// Text drawn pixel by pixel from the video BIOS's ROM fonts.
//
// Only the set bits of a glyph are drawn: the background shows through. Each
// pixel goes through the graphics controller's set/reset logic so that one
// read-write of video memory colours all four planes at once.
#include "ui/text.h"

#include "platform/services.h"

// Graphics controller ports and the registers plotPixel programs.
constexpr uint16_t GC_INDEX_PORT = 0x3CE;
constexpr uint16_t GC_DATA_PORT = 0x3CF;
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_BIT_MASK = 0x08;

constexpr uint16_t VIDEO_SEGMENT = 0xA000;
constexpr int16_t BYTES_PER_ROW = 80;

// The character that draws nothing but still takes its cell.
constexpr uint8_t LINE_FEED = 10;

void drawText(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height) {
    const int16_t step = scale > 0 ? scale : 1;
    for (const char* p = text; *p != '\0'; ++p) {
        drawChar(y, x, static_cast<uint8_t>(*p), colour, scale, height);
        x = static_cast<int16_t>(x + 8 * step);
    }
}

// Returns the offset of the ROM font of the given height in FontSegment.
static uint16_t fontOffset(int16_t height) {
    if (height == 16) return Font16Offset;
    if (height == 14) return Font14Offset;
    return Font8Offset;
}

void drawChar(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height) {
    if (code == LINE_FEED) return;

    int16_t sx = scale;
    int16_t sy = scale;
    if (scale <= 0) {
        sx = 1;
        sy = 2;
    }

    uint16_t g = static_cast<uint16_t>(code * height + fontOffset(height));
    // The 8-high font at single height is taken one byte early: it sits one row lower.
    if (height == 8 && sy == 1) g = static_cast<uint16_t>(g - 1);

    int16_t r = y;
    for (int16_t i = 0; i < height; ++i) {
        for (int16_t repeat = 0; repeat < sy; ++repeat) {
            const uint8_t b = peekByte(FontSegment, static_cast<uint16_t>(g + i));
            if (b != 0) {
                int16_t h = x;
                for (int bit = 7; bit >= 0; --bit) {
                    if (b & (1u << bit)) {
                        for (int16_t k = 0; k < sx; ++k) plotPixel(static_cast<int16_t>(h + k), r, colour);
                    }
                    h = static_cast<int16_t>(h + sx);
                }
            }
            r = static_cast<int16_t>(r + 1);
        }
    }
}

constexpr int16_t SCREEN_WIDTH = 640;
constexpr int16_t SCREEN_HEIGHT = 480;

void plotPixel(int16_t x, int16_t y, int16_t colour) {
    // Callers keep text on the screen; a pixel off it is dropped rather than wrapped.
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    disableInterrupts();
    const uint16_t address = static_cast<uint16_t>(y * BYTES_PER_ROW + x / 8);
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));

    outPortByte(GC_INDEX_PORT, GC_SET_RESET);
    outPortByte(GC_DATA_PORT, static_cast<uint8_t>(colour));
    outPortByte(GC_INDEX_PORT, GC_ENABLE_SET_RESET);
    outPortByte(GC_DATA_PORT, 0x0F);
    outPortByte(GC_INDEX_PORT, GC_BIT_MASK);
    outPortByte(GC_DATA_PORT, mask);

    // The read loads the latches; the write lets set/reset colour the masked bit.
    const uint8_t latched = peekByte(VIDEO_SEGMENT, address);
    pokeByte(VIDEO_SEGMENT, address, latched);

    outPortByte(GC_INDEX_PORT, GC_ENABLE_SET_RESET);
    outPortByte(GC_DATA_PORT, 0x00);
    outPortByte(GC_INDEX_PORT, GC_BIT_MASK);
    outPortByte(GC_DATA_PORT, 0xFF);
    enableInterrupts();
}
