// Text drawn pixel by pixel from the video BIOS's ROM fonts.
//
// drawText and drawChar draw only the set bits of a glyph: the background shows
// through. The opaque clock text takes the same glyph walk with a background
// colour for the clear bits. Each pixel goes through the graphics controller's
// set/reset logic so that one read-write of video memory colours all four planes.
#include "ui/text.h"

#include "card/ports.h"
#include "platform/services.h"
#include "ui/layout.h"

// The character that draws nothing but still takes its cell.
constexpr uint8_t LINE_FEED = 10;

void drawText(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height) {
    drawGlyphs(y, x, text, colour, scale, height, GLYPH_TRANSPARENT);
}

void drawChar(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height) {
    drawGlyph(y, x, code, colour, scale, height, GLYPH_TRANSPARENT);
}

void drawGlyphs(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height,
                int16_t background) {
    const int16_t step = scale > 0 ? scale : 1;
    for (const char* p = text; *p != '\0'; ++p) {
        drawGlyph(y, x, static_cast<uint8_t>(*p), colour, scale, height, background);
        x = static_cast<int16_t>(x + 8 * step);
    }
}

// Returns the offset of the ROM font of the given height in FontSegment.
static uint16_t fontOffset(int16_t height) {
    if (height == 16) return Font16Offset;
    if (height == 14) return Font14Offset;
    return Font8Offset;
}

// plotPixel's register writes and its read and write, for a pixel known to be on the screen.
__attribute__((always_inline)) static inline void plotPixelOnScreen(int16_t x, int16_t y, int16_t colour) {
    disableInterrupts();
    const uint16_t address = static_cast<uint16_t>(y * BYTES_PER_ROW + x / 8);
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));

    outPortByte(GRAPHICS_INDEX, GC_SET_RESET);
    outPortByte(GRAPHICS_DATA, static_cast<uint8_t>(colour));
    outPortByte(GRAPHICS_INDEX, GC_ENABLE_SET_RESET);
    outPortByte(GRAPHICS_DATA, ALL_PLANES);
    outPortByte(GRAPHICS_INDEX, GC_BIT_MASK);
    outPortByte(GRAPHICS_DATA, mask);

    // The read loads the latches; the write lets set/reset colour the masked bit.
    const uint8_t latched = peekByte(VIDEO_SEGMENT, address);
    pokeByte(VIDEO_SEGMENT, address, latched);

    outPortByte(GRAPHICS_INDEX, GC_ENABLE_SET_RESET);
    outPortByte(GRAPHICS_DATA, 0x00);
    outPortByte(GRAPHICS_INDEX, GC_BIT_MASK);
    outPortByte(GRAPHICS_DATA, 0xFF);
    enableInterrupts();
}

// Flattened: plotPixel inlined into the bit loop, its register writes and the checks around them
// are what a glyph costs.
__attribute__((flatten)) void drawGlyph(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale,
                                        int16_t height, int16_t background) {
    if (code == LINE_FEED) return;

    int16_t sx = scale;
    int16_t sy = scale;
    if (scale <= 0) {
        sx = 1;
        sy = 2;
    }

    uint16_t g = static_cast<uint16_t>(code * height + fontOffset(height));
    // The 8-high font at single height is taken one byte early: it sits one row lower. For
    // code 0 that byte lies before the table and counts as a blank row.
    const bool shifted = height == 8 && sy == 1;
    if (shifted) g = static_cast<uint16_t>(g - 1);

    const bool opaque = background != GLYPH_TRANSPARENT;
    // At scale 1 with the whole cell on the screen (nearly every glyph), the same pixels in
    // the same order without plotPixel's check of each: the set bits alone when transparent.
    if (sx == 1 && sy == 1 && x >= 0 && x + 8 <= SCREEN_WIDTH && y >= 0 && y + height <= SCREEN_HEIGHT) {
        for (int16_t i = 0; i < height; ++i) {
            const uint8_t b = shifted && code == 0 && i == 0 ? 0 : peekByte(FontSegment, static_cast<uint16_t>(g + i));
            const auto r = static_cast<int16_t>(y + i);
            if (opaque) {
                for (int column = 0; column < 8; ++column)
                    plotPixelOnScreen(static_cast<int16_t>(x + column), r,
                                      (b << column) & 0x80 ? colour : background);
            } else {
                for (unsigned bits = b; bits != 0; bits &= 0x7Fu >> __builtin_clz(bits << 24)) {
                    const int column = __builtin_clz(bits << 24);  // the leftmost set bit
                    plotPixelOnScreen(static_cast<int16_t>(x + column), r, colour);
                }
            }
        }
        return;
    }
    int16_t r = y;
    for (int16_t i = 0; i < height; ++i) {
        for (int16_t repeat = 0; repeat < sy; ++repeat) {
            const uint8_t b = shifted && code == 0 && i == 0 ? 0 : peekByte(FontSegment, static_cast<uint16_t>(g + i));
            if (b != 0 || opaque) {
                int16_t h = x;
                for (int bit = 7; bit >= 0; --bit) {
                    if (b & (1u << bit)) {
                        for (int16_t k = 0; k < sx; ++k) plotPixel(static_cast<int16_t>(h + k), r, colour);
                    } else if (opaque) {
                        for (int16_t k = 0; k < sx; ++k) plotPixel(static_cast<int16_t>(h + k), r, background);
                    }
                    h = static_cast<int16_t>(h + sx);
                }
            }
            r = static_cast<int16_t>(r + 1);
        }
    }
}

// Flattened: its ten register writes are what a pixel of text costs, and the calls were most of it.
__attribute__((flatten)) void plotPixel(int16_t x, int16_t y, int16_t colour) {
    // Callers keep text on the screen; a pixel off it is dropped rather than wrapped.
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    plotPixelOnScreen(x, y, colour);
}
