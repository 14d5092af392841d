// The window's keyboard: SDL key presses and typed text as BIOS keystrokes (character, scan code).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host::window {

// One entry of the BIOS key buffer: an extended key has character 0 and its scan code.
struct BiosKey {
    uint8_t character = 0;
    uint8_t scan = 0;
    friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// A key going down (or repeating) as SDL reports it.
struct KeyPress {
    SDL_Keycode key = SDLK_UNKNOWN;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    uint16_t mod = KMOD_NONE;
};

// The keystroke of a key press, or nothing when the key has no BIOS code of its own or types
// plain text (the text event brings that character). numLock is bit 5 of the BIOS keyboard
// flags: it decides what the keypad's digit keys give. The left Alt key makes Alt codes; the
// right one is left to the layout (AltGr) and types what the layout gives.
std::optional<BiosKey> mapKeyPress(const KeyPress& press, bool numLock);

// The code page 437 character of a Unicode code point: 20h-7Eh and 80h-FFh; nothing otherwise.
std::optional<uint8_t> cp437FromUnicode(char32_t code);

// The scan code of the key that types an ASCII character on a US keyboard, 0 when none does.
uint8_t scanOfCharacter(uint8_t character);

// Typed text (UTF-8) as keystrokes; characters outside code page 437 are dropped.
std::vector<BiosKey> mapText(std::string_view utf8);

// Joins SDL's two reports of one key: the key press, then (for keys that type) its text.
// A key press that made a keystroke, or that was held with Ctrl or the left Alt key, has its
// text dropped so the key is not delivered twice.
class KeyboardTranslator {
public:
    std::optional<BiosKey> keyDown(const KeyPress& press, bool numLock);
    std::vector<BiosKey> text(std::string_view utf8);

private:
    bool dropText_ = false;
};

}  // namespace host::window
