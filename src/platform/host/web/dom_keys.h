// The page's keyboard: a browser key press (its KeyboardEvent.code and .key, and the modifier
// keys held) as the BIOS keystroke the PC's keyboard would have made. The codes come from the
// keyboard table every front end shares (platform/host/keyboard.h); this file only names the
// browser's keys onto it.
#pragma once
#include <optional>
#include <string_view>

#include "platform/host/keyboard.h"

namespace host::web {

using host::BiosKey;

struct DomKeyPress {
    std::string_view code;  // the physical key: "KeyA", "Digit1", "ArrowUp", "Numpad8", "F1"
    std::string_view key;   // what it types or names: "a", "A", "é", "ArrowUp", "Enter"
    bool shift = false, ctrl = false, alt = false;
};

// The shared table's key that a browser's physical key code names ("ArrowUp" -> Up,
// "Numpad8" -> Keypad8, "F11" -> F11); nothing for the keys that type characters.
std::optional<Key> keyOfDomCode(std::string_view code);

// The keystroke of a key press, or nothing when the key has none (a modifier alone, a key
// typing a character outside code page 437). numLock decides what the keypad's digits give.
std::optional<BiosKey> mapDomKey(const DomKeyPress& press, bool numLock);

// The browser's own keys, which the program does not use and the page therefore leaves to the
// browser: reload (F5, Ctrl+R, Ctrl+Shift+R), full screen (F11), the developer tools (F12,
// Ctrl+Shift+I/J/C), the address bar (Ctrl+L), tabs and windows (Ctrl+T, Ctrl+W, Ctrl+N,
// Ctrl+Tab, Ctrl+PageUp/PageDown), zoom (Ctrl with +, - or 0) and every key with the system's
// own modifier (meta: the Windows or Command key).
bool leftToBrowser(const DomKeyPress& press, bool meta);

}  // namespace host::web
