// The mouse half of every modal loop: the pointer follows the mouse, NumLock is cleared,
// the press report is read; and the wait for the left button's release after a click.
#pragma once

#include "platform/services.h"

// The first half of every modal loop: if MousePresent, the hardware pointer follows the
// mouse; if withNumLock, NumLock is cleared; then the left button's press report.
MouseState pollStep(bool withNumLock);

// Returns when the left mouse button is up (mouse function 06h, BX = 0, until bit 0 of AX is 0).
void waitButtonRelease();
