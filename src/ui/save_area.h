// Off-screen save and restore of screen areas, inside video memory.
#pragma once
#include <cstdint>

// 9600h: the first byte after the visible rows; the one save area.
constexpr uint16_t SaveAreaOffset = 0x9600;

void saveArea(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t offset);
void restoreArea(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t offset);
void copyAreaPlane(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t plane, uint8_t mapMask, uint16_t offset,
                   int16_t direction);
void copyPlaneToSave(uint16_t screenOffset, uint16_t saveOffset, uint8_t plane, uint8_t mapMask, uint16_t words);
void copyPlaneFromSave(uint16_t screenOffset, uint16_t saveOffset, uint8_t plane, uint8_t mapMask, uint16_t words);
void restoreMapMask();
void saveWorkArea();
void restoreWorkArea();
void closeMessageBox();
