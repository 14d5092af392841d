#include "platform/host/window/keymap.h"

namespace host::window {

namespace {

// The window's names of the keys that give a keystroke of their own: the keypad by its
// physical keys (what they give depends on NumLock), the rest by SDL's key codes.
std::optional<Key> keyOf(const KeyPress& press) {
    switch (press.scancode) {
    case SDL_SCANCODE_KP_0: return Key::Keypad0;
    case SDL_SCANCODE_KP_1: return Key::Keypad1;
    case SDL_SCANCODE_KP_2: return Key::Keypad2;
    case SDL_SCANCODE_KP_3: return Key::Keypad3;
    case SDL_SCANCODE_KP_4: return Key::Keypad4;
    case SDL_SCANCODE_KP_5: return Key::Keypad5;
    case SDL_SCANCODE_KP_6: return Key::Keypad6;
    case SDL_SCANCODE_KP_7: return Key::Keypad7;
    case SDL_SCANCODE_KP_8: return Key::Keypad8;
    case SDL_SCANCODE_KP_9: return Key::Keypad9;
    case SDL_SCANCODE_KP_PERIOD: return Key::KeypadDecimal;
    default: break;
    }
    switch (press.key) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_KP_ENTER: return Key::KeypadEnter;
    case SDLK_KP_DIVIDE: return Key::KeypadDivide;
    case SDLK_KP_MULTIPLY: return Key::KeypadMultiply;
    case SDLK_KP_MINUS: return Key::KeypadSubtract;
    case SDLK_KP_PLUS: return Key::KeypadAdd;
    case SDLK_PAUSE:
    case SDLK_CANCEL: return Key::Break;
    default: break;
    }
    if (press.key >= SDLK_F1 && press.key <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (press.key - SDLK_F1));
    return std::nullopt;
}

// SDL's key codes of the main block's ASCII keys are the characters of their unshifted legends.
char keyCharacter(SDL_Keycode key) { return key > 0 && key < 0x7F ? static_cast<char>(key) : '\0'; }

}  // namespace

std::optional<BiosKey> mapKeyPress(const KeyPress& press, bool numLock) {
    Modifiers held;
    held.alt = (press.mod & KMOD_LALT) != 0;
    held.ctrl = (press.mod & KMOD_CTRL) != 0;
    held.shift = (press.mod & KMOD_SHIFT) != 0;

    if (std::optional<Key> key = keyOf(press)) {
        // A plain or shifted space types: its text follows.
        if (*key == Key::Space && !held.alt && !held.ctrl) return std::nullopt;
        return keystrokeOf(*key, held, numLock);
    }
    if (held.alt) return altKeyOf(keyCharacter(press.key));
    if (held.ctrl) return ctrlKeyOf(keyCharacter(press.key));
    return std::nullopt;  // a key that types: its text follows
}

std::vector<BiosKey> mapText(std::string_view utf8) {
    std::vector<BiosKey> keys;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t code = 0;
        if (!nextCodePoint(utf8, i, code)) {
            ++i;  // a stray or cut-off byte
            continue;
        }
        if (auto character = cp437FromUnicode(code); character && isTypedCharacter(*character))
            keys.push_back(keyOfCharacter(*character));
    }
    return keys;
}

std::optional<BiosKey> KeyboardTranslator::keyDown(const KeyPress& press, bool numLock) {
    std::optional<BiosKey> key = mapKeyPress(press, numLock);
    dropText_ = key.has_value() || (press.mod & (KMOD_LALT | KMOD_CTRL)) != 0;
    return key;
}

std::vector<BiosKey> KeyboardTranslator::text(std::string_view utf8) {
    if (dropText_) {
        dropText_ = false;
        return {};
    }
    return mapText(utf8);
}

}  // namespace host::window
