// Text drawn pixel by pixel from the video BIOS's ROM fonts.
#pragma once
#include <cstdint>

void drawText(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height);
void drawChar(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height);
void plotPixel(int16_t x, int16_t y, int16_t colour);

// The background of drawGlyph and drawGlyphs that leaves the clear bits alone.
constexpr int16_t GLYPH_TRANSPARENT = -1;
// The glyph walk behind drawChar and the opaque clock text: the set bits in colour, the clear
// bits of every row in background, or left as they are when background is GLYPH_TRANSPARENT
// (then rows whose byte is 0 are not touched at all).
void drawGlyph(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height, int16_t background);
// drawText's walk along the string, each character drawn by drawGlyph with background.
void drawGlyphs(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height,
                int16_t background);
