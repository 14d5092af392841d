// The key check of the polling loops (main loop, pull-down menus, file viewer, pickers).
// The message boxes, the text entry and the keyboard-only screens read one code per key
// with readKey and see an extended key as two codes.
#pragma once
#include <cstdint>

// The next key's code: a plain key's character code, or the scan code that follows the
// 0 of an extended key. Waits when no key is waiting.
uint16_t readKeyCode();
// As readKeyCode for the loops that answer to Alt-D: a Space comes back as
// KEY_SPACE_IGNORED, so that it is not taken for the scan code 32 of Alt-D.
uint16_t readKeyCodeSpaceIgnored();
