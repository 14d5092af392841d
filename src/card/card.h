// The card's extended registers and its hardware pointer.
#pragma once
#include <cstdint>

// The card's memory configuration: sequencer 0Fh shifted right by three. Zero before the first reading.
extern uint16_t VideoMemoryCode;

void waitVerticalRetrace();
void writeSequencer(uint8_t index, uint8_t value);
void unlockExtensions();
void lockExtensions();
void setWindowOffsets(uint8_t offset0, uint8_t offset1);
void setPointerVisible(int16_t flag);
void selectPointerPattern(uint8_t n);
void updatePointerPosition();
void writePointerPosition(int16_t x, int16_t y);
void setPointerColour(int16_t colour, uint8_t red, uint8_t green, uint8_t blue);
void clearPointerPattern();
void loadPointerPattern();
void readVideoMemorySize();
void initHardwarePointer();
