// The window's keyboard: SDL key presses and typed text as BIOS keystrokes (character, scan code).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/keyboard.h"

namespace host::window {

// The keystrokes come from the keyboard table that the script parser uses too.
using host::BiosKey;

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

// Typed text (UTF-8) as keystrokes; characters outside code page 437, and the code page's
// control codes (01h-1Fh, 7Fh), are dropped.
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
