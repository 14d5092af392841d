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

// The loops that test the button state: the left button is down now and its last press lies
// in the close box; the close box is then repainted (colour 7 fill and the raised box).
bool closeBoxPressed(const MouseState& mouse);

// Mouse function 06h, BX = 0 (the left button's release report): 1 while the button is down.
uint16_t leftButtonDown();
// Returns when the left mouse button is up: leftButtonDown until it answers 0.
void waitButtonRelease();

// The next key's code: a plain key's character code, or the scan code that follows the
// 0 of an extended key. Waits when no key is waiting.
uint16_t readKeyCode();
// As readKeyCode for the loops that answer to Alt-D: a Space comes back as
// KEY_SPACE_IGNORED, so that it is not taken for the scan code 32 of Alt-D.
uint16_t readKeyCodeSpaceIgnored();
