#include "platform/host/window/keymap.h"

namespace host::window {

namespace {

// The keys of the editing and cursor block: scan codes alone, with Ctrl, with Alt.
struct CursorKey {
    SDL_Keycode key;
    SDL_Scancode keypad;  // the keypad key that gives the same code when NumLock is off
    uint8_t plain, ctrl, alt;
};
constexpr CursorKey CURSOR_KEYS[] = {
    {SDLK_UP, SDL_SCANCODE_KP_8, 0x48, 0x8D, 0x98},     {SDLK_DOWN, SDL_SCANCODE_KP_2, 0x50, 0x91, 0xA0},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, 0x4B, 0x73, 0x9B},   {SDLK_RIGHT, SDL_SCANCODE_KP_6, 0x4D, 0x74, 0x9D},
    {SDLK_HOME, SDL_SCANCODE_KP_7, 0x47, 0x77, 0x97},   {SDLK_END, SDL_SCANCODE_KP_1, 0x4F, 0x75, 0x9F},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, 0x49, 0x84, 0x99}, {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, 0x51, 0x76, 0xA1},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, 0x52, 0x92, 0xA2}, {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, 0x53, 0x93, 0xA3},
};

// The keypad's digit keys with NumLock on: the character and the key's own scan code.
struct KeypadDigit {
    SDL_Scancode keypad;
    char character;
    uint8_t scan;
};
constexpr KeypadDigit KEYPAD_DIGITS[] = {
    {SDL_SCANCODE_KP_7, '7', 0x47}, {SDL_SCANCODE_KP_8, '8', 0x48}, {SDL_SCANCODE_KP_9, '9', 0x49},
    {SDL_SCANCODE_KP_4, '4', 0x4B}, {SDL_SCANCODE_KP_5, '5', 0x4C}, {SDL_SCANCODE_KP_6, '6', 0x4D},
    {SDL_SCANCODE_KP_1, '1', 0x4F}, {SDL_SCANCODE_KP_2, '2', 0x50}, {SDL_SCANCODE_KP_3, '3', 0x51},
    {SDL_SCANCODE_KP_0, '0', 0x52}, {SDL_SCANCODE_KP_PERIOD, '.', 0x53},
};

// Keys that give the same code whatever NumLock says: plain, with Ctrl, with Alt.
struct FixedKey {
    SDL_Keycode key;
    BiosKey plain, ctrl, alt;
};
constexpr FixedKey FIXED_KEYS[] = {
    {SDLK_RETURN, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {SDLK_KP_ENTER, {13, 0x1C}, {10, 0x1C}, {0, 0xA6}},
    {SDLK_ESCAPE, {27, 0x01}, {27, 0x01}, {0, 0x01}},
    {SDLK_BACKSPACE, {8, 0x0E}, {127, 0x0E}, {0, 0x0E}},
    {SDLK_KP_DIVIDE, {'/', 0x35}, {0, 0x95}, {0, 0xA4}},
    {SDLK_KP_MULTIPLY, {'*', 0x37}, {0, 0x96}, {0, 0x37}},
    {SDLK_KP_MINUS, {'-', 0x4A}, {0, 0x8E}, {0, 0x4A}},
    {SDLK_KP_PLUS, {'+', 0x4E}, {0, 0x90}, {0, 0x4E}},
};

// SDL's key codes of the main block's ASCII keys are the characters of their unshifted legends.
char keyCharacter(SDL_Keycode key) { return key > 0 && key < 0x7F ? static_cast<char>(key) : '\0'; }

std::optional<BiosKey> keypadKey(SDL_Scancode scancode, bool digits, bool ctrl, bool alt) {
    // Alt with the keypad digits composes a character code on a PC; that is not offered here.
    if (alt) return std::nullopt;
    if (digits && !ctrl) {
        for (const KeypadDigit& entry : KEYPAD_DIGITS)
            if (entry.keypad == scancode) return BiosKey{static_cast<uint8_t>(entry.character), entry.scan};
    }
    for (const CursorKey& entry : CURSOR_KEYS)
        if (entry.keypad == scancode) return BiosKey{0, ctrl ? entry.ctrl : entry.plain};
    return std::nullopt;  // the centre key 5 without NumLock gives nothing
}

bool isKeypadDigit(SDL_Scancode scancode) {
    for (const KeypadDigit& entry : KEYPAD_DIGITS)
        if (entry.keypad == scancode) return true;
    return false;
}

}  // namespace

std::optional<BiosKey> mapKeyPress(const KeyPress& press, bool numLock) {
    const bool alt = (press.mod & KMOD_LALT) != 0;
    const bool ctrl = (press.mod & KMOD_CTRL) != 0;
    const bool shift = (press.mod & KMOD_SHIFT) != 0;

    // The keypad goes by its physical keys: what they give depends on NumLock (Shift inverts it).
    if (isKeypadDigit(press.scancode)) return keypadKey(press.scancode, numLock != shift, ctrl, alt);

    for (const FixedKey& entry : FIXED_KEYS)
        if (entry.key == press.key) return alt ? entry.alt : ctrl ? entry.ctrl : entry.plain;

    for (const CursorKey& entry : CURSOR_KEYS)
        if (entry.key == press.key) return BiosKey{0, alt ? entry.alt : ctrl ? entry.ctrl : entry.plain};

    if (press.key >= SDLK_F1 && press.key <= SDLK_F12) return functionKey(press.key - SDLK_F1 + 1, shift, ctrl, alt);

    if (press.key == SDLK_TAB) {
        if (alt) return BiosKey{0, scan::ALT_TAB};
        if (ctrl) return BiosKey{0, scan::CTRL_TAB};
        if (shift) return BiosKey{0, scan::TAB};
        return BiosKey{9, scan::TAB};
    }
    if (press.key == SDLK_SPACE && (alt || ctrl)) return BiosKey{' ', scan::SPACE};
    // Ctrl-Break: the BIOS's empty key 0000h.
    if (ctrl && (press.key == SDLK_PAUSE || press.key == SDLK_CANCEL)) return BiosKey{0, 0};
    if (alt) return altKeyOf(keyCharacter(press.key));
    if (ctrl) return ctrlKeyOf(keyCharacter(press.key));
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
