// The mouse driver's functions, each one interrupt 33h.
#include "card/mouse.h"

#include "platform/services.h"

constexpr uint8_t MOUSE_INTERRUPT = 0x33;

uint16_t mouseCall(uint16_t function, uint16_t bx, uint16_t cx, uint16_t dx) {
    InRegisters.x.ax = function;
    InRegisters.x.bx = bx;
    InRegisters.x.cx = cx;
    InRegisters.x.dx = dx;
    return interruptCall(MOUSE_INTERRUPT, &InRegisters, &OutRegisters, &SegmentRecord);
}
