// The keyboard of every front end: BIOS keystrokes (character code, scan code) of the US
// layout, the names a script gives keys, and typed Unicode text as code page 437 characters.
// The script parser and the window's key mapping both take their codes from here, so that a
// key typed in a script and the same key pressed in the window reach the program alike.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// One entry of the BIOS key buffer: an extended key has character 0 and its scan code.
struct BiosKey {
    uint8_t character = 0;
    uint8_t scan = 0;
    friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// Scan codes that have names of their own in the front ends.
namespace scan {
constexpr uint8_t ESC = 0x01, BACKSPACE = 0x0E, TAB = 0x0F, ENTER = 0x1C, SPACE = 0x39;
constexpr uint8_t F1 = 0x3B, SHIFT_F1 = 0x54, CTRL_F1 = 0x5E, ALT_F1 = 0x68;  // F1-F10 follow on
constexpr uint8_t F11 = 0x85, F12 = 0x86, SHIFT_F11 = 0x87, SHIFT_F12 = 0x88;
constexpr uint8_t CTRL_F11 = 0x89, CTRL_F12 = 0x8A, ALT_F11 = 0x8B, ALT_F12 = 0x8C;
constexpr uint8_t HOME = 0x47, UP = 0x48, PGUP = 0x49, LEFT = 0x4B, RIGHT = 0x4D, END = 0x4F, DOWN = 0x50;
constexpr uint8_t PGDN = 0x51, INS = 0x52, DEL = 0x53;
// Alt with a digit: 78h for 1 up to 80h for 9, then 81h for 0; Alt with - and = follow.
constexpr uint8_t ALT_ONE = 0x78, ALT_ZERO = 0x81, ALT_MINUS = 0x82, ALT_EQUALS = 0x83;
constexpr uint8_t CTRL_TAB = 0x94, ALT_TAB = 0xA5;
}  // namespace scan

// The keys that give a keystroke of their own rather than the character a layout puts on them,
// by their place on the PC keyboard; each front end names its own keys onto these.
// clang-format off
enum class Key : uint8_t {
    Escape, Enter, Backspace, Tab, Space,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadDecimal, KeypadEnter, KeypadDivide, KeypadMultiply, KeypadSubtract, KeypadAdd,
    Break,  // Pause/Break: with Ctrl, Ctrl-Break
};
// clang-format on

// The modifier keys held with a key.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The keystroke of such a key with the modifiers held. numLock says what the keypad's digit
// keys give (Shift inverts it): digits, or the codes of the cursor keys they double as. Nothing
// where the PC gives none: the keypad's centre key without NumLock, Alt with a keypad digit
// (which composes a character code on a PC, not offered here).
std::optional<BiosKey> keystrokeOf(Key key, Modifiers held, bool numLock);

// The scan code of the key that types a printable ASCII character (20h-7Eh) on a US keyboard,
// shifted or not; 0 for every other code.
uint8_t scanOfCharacter(uint8_t character);

// The keystroke that types a code page 437 character: an ASCII character comes with its key's
// scan code; the others (typed with a compose key or an input method) with scan code 0.
BiosKey keyOfCharacter(uint8_t character);

// The code page 437 character of a Unicode code point (codes 01h-FFh, by the code page's own
// glyphs, and Greek beta for the sharp s that shares E1h); nothing when the code page has none.
std::optional<uint8_t> cp437FromUnicode(char32_t code);

// True for the characters a key of the keyboard types: 20h-7Eh and 80h-FFh (01h-1Fh and 7Fh are
// control codes, whatever glyph the code page shows for them).
bool isTypedCharacter(uint8_t character);

// Decodes the UTF-8 sequence at text[i] and moves i past it; false (i unchanged) when the
// sequence is malformed or cut off.
bool nextCodePoint(std::string_view text, size_t& i, char32_t& code);

// Alt with a key of the main block: letters, digits, - = and the punctuation keys [ ] ; ' ` \ , . /
// (those give their own scan code). Letters in either case; nothing for other characters.
std::optional<BiosKey> altKeyOf(char key);

// Ctrl with a key of the main block: letters give 01h-1Ah, and [ \ ] - 2 6 their control codes.
std::optional<BiosKey> ctrlKeyOf(char key);

// A function key F1-F12 (number 1-12) plain, with Shift, Ctrl or Alt (Alt wins over Ctrl over Shift).
std::optional<BiosKey> functionKey(int number, bool shift, bool ctrl, bool alt);

// A key by the name a script gives it: esc enter backspace tab space up down left right home end
// pgup pgdn ins del f1-f12, ctrl+break, alt+KEY (or alt-KEY), ctrl+KEY, or one code page 437 character in
// UTF-8. Names are matched without regard to case.
std::optional<BiosKey> keyFromName(std::string_view name);

}  // namespace host
