// Text drawn pixel by pixel from the video BIOS's ROM fonts.
#pragma once
#include <cstdint>

void drawText(int16_t y, int16_t x, const char* text, int16_t colour, int16_t scale, int16_t height);
void drawChar(int16_t y, int16_t x, uint8_t code, int16_t colour, int16_t scale, int16_t height);
void plotPixel(int16_t x, int16_t y, int16_t colour);
