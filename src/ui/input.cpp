// The two halves of the modal loops: the mouse, then the key check.
#include "ui/input.h"

#include "card/card.h"
#include "card/mouse.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/session.h"

MouseState pollStep(bool withNumLock) {
    if (MousePresent == 1) updatePointerPosition();
    if (withNumLock) clearNumLock();
    return readMousePress();
}

bool closeBoxPressed(const MouseState& mouse) {
    if (!(mouse.buttons & MOUSE_LEFT_DOWN) || !inCloseBox(mouse.x, mouse.y)) return false;
    repaintCloseBox();
    return true;
}

uint16_t leftButtonDown() { return mouseCall(MOUSE_RELEASE_INFORMATION, MOUSE_LEFT_BUTTON) & MOUSE_LEFT_DOWN; }

void waitButtonRelease() {
    while (leftButtonDown() != 0) {}
}

// The code after a first read of first: the scan code that follows an extended key's 0.
static uint16_t readPastExtended(uint16_t first) { return first == 0 ? readKey() : first; }

uint16_t readKeyCode() { return readPastExtended(readKey()); }

uint16_t readKeyCodeSpaceIgnored() {
    const uint16_t first = readKey();
    // Space is replaced before the 0 test: the scan code 32 after a 0 stays Alt-D.
    if (first == KEY_SPACE) return KEY_SPACE_IGNORED;
    return readPastExtended(first);
}
