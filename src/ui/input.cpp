// The mouse half of the modal loops.
#include "ui/input.h"

#include "card/card.h"
#include "ui/session.h"

MouseState pollStep(bool withNumLock) {
    if (MousePresent == 1) updatePointerPosition();
    if (withNumLock) clearNumLock();
    return readMousePress();
}

void waitButtonRelease() {
    do {
        // Mouse function 06h, BX = 0: release information of the left button.
        InRegisters.x.ax = 0x0006;
        InRegisters.x.bx = 0;
        interruptCall(0x33, &InRegisters, &OutRegisters, &SegmentRecord);
    } while (OutRegisters.x.ax & 1);
}
