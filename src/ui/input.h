// The two halves of every modal loop: the mouse half (the pointer follows the mouse, NumLock is
// cleared, the press report is read; the wait for the left button's release after a click) and
// the key check of the polling loops (main loop, pull-down menus, file viewer, pickers). The
// message boxes, the text entry and the keyboard-only screens read one code per key with
// readKey and see an extended key as two codes.
#pragma once

#include <cstdint>

#include "platform/services.h"

// The first half of every modal loop: if MousePresent, the hardware pointer follows the
// mouse; if withNumLock, NumLock is cleared; then the left button's press report.
MouseState pollStep(bool withNumLock);

// Returns when the left mouse button is up (mouse function 06h, BX = 0, until bit 0 of AX is 0).
void waitButtonRelease();

// The next key's code: a plain key's character code, or the scan code that follows the
// 0 of an extended key. Waits when no key is waiting.
uint16_t readKeyCode();
// As readKeyCode for the loops that answer to Alt-D: a Space comes back as
// KEY_SPACE_IGNORED, so that it is not taken for the scan code 32 of Alt-D.
uint16_t readKeyCodeSpaceIgnored();
