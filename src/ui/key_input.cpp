// The key check of the polling loops: one key, an extended key's 0 read past.
#include "ui/key_input.h"

#include "platform/services.h"
#include "ui/keys.h"

// The code after a first read of first: the scan code that follows an extended key's 0.
static uint16_t readPastExtended(uint16_t first) { return first == 0 ? readKey() : first; }

uint16_t readKeyCode() { return readPastExtended(readKey()); }

uint16_t readKeyCodeSpaceIgnored() {
    const uint16_t first = readKey();
    // Space is replaced before the 0 test: the scan code 32 after a 0 stays Alt-D.
    if (first == KEY_SPACE) return KEY_SPACE_IGNORED;
    return readPastExtended(first);
}
