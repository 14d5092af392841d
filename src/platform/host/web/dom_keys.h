// The page's keyboard: a browser key press (its KeyboardEvent.code and .key, and the modifier
// keys held) as the BIOS keystroke the PC's keyboard would have made.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace host::web {

// One entry of the BIOS key buffer: an extended key has character 0 and its scan code.
struct BiosKey {
    uint8_t character = 0;
    uint8_t scan = 0;
    friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

struct DomKeyPress {
    std::string_view code;  // the physical key: "KeyA", "Digit1", "ArrowUp", "Numpad8", "F1"
    std::string_view key;   // what it types or names: "a", "A", "é", "ArrowUp", "Enter"
    bool shift = false, ctrl = false, alt = false;
};

// The keystroke of a key press, or nothing when the key has none (a modifier alone, a key
// typing a character outside code page 437). numLock decides what the keypad's digits give.
std::optional<BiosKey> mapDomKey(const DomKeyPress& press, bool numLock);

// The code page 437 character of a Unicode code point: 20h-7Eh and 80h-FFh; nothing otherwise.
std::optional<uint8_t> cp437FromUnicode(char32_t code);

// The scan code of the key that types an ASCII character on a US keyboard, 0 when none does.
uint8_t scanOfCharacter(uint8_t character);

}  // namespace host::web
