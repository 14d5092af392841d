#include "platform/host/window/keymap.h"

#include "platform/pc/fonts.h"

namespace host::window {

namespace {

// The scan codes of the US keyboard for the printable ASCII characters 20h-7Eh.
constexpr uint8_t ASCII_SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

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

// Function keys F1-F10 from these scan codes: plain, Shift, Ctrl, Alt; F11 and F12 have their own.
constexpr uint8_t F1_PLAIN = 0x3B, F1_SHIFT = 0x54, F1_CTRL = 0x5E, F1_ALT = 0x68;
constexpr uint8_t F11_CODES[4] = {0x85, 0x87, 0x89, 0x8B};
constexpr uint8_t F12_CODES[4] = {0x86, 0x88, 0x8A, 0x8C};

// Ctrl with a punctuation or digit key: the control character and the key's scan code.
struct CtrlKey {
    SDL_Keycode key;
    BiosKey code;
};
constexpr CtrlKey CTRL_KEYS[] = {
    {SDLK_LEFTBRACKET, {0x1B, 0x1A}}, {SDLK_BACKSLASH, {0x1C, 0x2B}}, {SDLK_RIGHTBRACKET, {0x1D, 0x1B}},
    {SDLK_MINUS, {0x1F, 0x0C}},       {SDLK_2, {0x00, 0x03}},         {SDLK_6, {0x1E, 0x07}},
};

// Alt with a digit: 78h for 1 up to 80h for 9, then 81h for 0; Alt with - and = follow.
constexpr uint8_t ALT_ONE = 0x78, ALT_ZERO = 0x81, ALT_MINUS = 0x82, ALT_EQUALS = 0x83;

constexpr uint8_t SPACE_SCAN = 0x39, TAB_SCAN = 0x0F;
constexpr uint8_t CTRL_TAB_SCAN = 0x94, ALT_TAB_SCAN = 0xA5;

bool isLetter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }
bool isDigit(SDL_Keycode key) { return key >= SDLK_0 && key <= SDLK_9; }

// Alt with a key of the main block that has an Alt code: letters, digits, - = and the
// punctuation keys, which give their own scan code.
std::optional<BiosKey> altKey(SDL_Keycode key) {
    if (isLetter(key)) return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(key))};
    if (key == SDLK_0) return BiosKey{0, ALT_ZERO};
    if (isDigit(key)) return BiosKey{0, static_cast<uint8_t>(ALT_ONE + (key - SDLK_1))};
    if (key == SDLK_MINUS) return BiosKey{0, ALT_MINUS};
    if (key == SDLK_EQUALS) return BiosKey{0, ALT_EQUALS};
    switch (key) {
    case SDLK_LEFTBRACKET: case SDLK_RIGHTBRACKET: case SDLK_SEMICOLON: case SDLK_QUOTE:
    case SDLK_BACKQUOTE: case SDLK_BACKSLASH: case SDLK_COMMA: case SDLK_PERIOD: case SDLK_SLASH:
        return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(key))};
    default:
        return std::nullopt;
    }
}

std::optional<BiosKey> ctrlKey(SDL_Keycode key) {
    if (isLetter(key))
        return BiosKey{static_cast<uint8_t>(key - SDLK_a + 1), scanOfCharacter(static_cast<uint8_t>(key))};
    for (const CtrlKey& entry : CTRL_KEYS)
        if (entry.key == key) return entry.code;
    return std::nullopt;
}

std::optional<BiosKey> functionKey(SDL_Keycode key, bool shift, bool ctrl, bool alt) {
    int column = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        constexpr uint8_t FIRST[4] = {F1_PLAIN, F1_SHIFT, F1_CTRL, F1_ALT};
        return BiosKey{0, static_cast<uint8_t>(FIRST[column] + (key - SDLK_F1))};
    }
    if (key == SDLK_F11) return BiosKey{0, F11_CODES[column]};
    if (key == SDLK_F12) return BiosKey{0, F12_CODES[column]};
    return std::nullopt;
}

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

uint8_t scanOfCharacter(uint8_t character) {
    if (character < 0x20 || character > 0x7E) return 0;
    return ASCII_SCAN[character - 0x20];
}

std::optional<uint8_t> cp437FromUnicode(char32_t code) {
    if (code >= 0x20 && code <= 0x7E) return static_cast<uint8_t>(code);
    for (int c = 0x80; c <= 0xFF; ++c)
        if (pc::cp437ToUnicode(static_cast<uint8_t>(c)) == code) return static_cast<uint8_t>(c);
    if (code == U'\u03B2') return 0xE1;  // Greek beta shares the code page's sharp s
    return std::nullopt;
}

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

    if (auto f = functionKey(press.key, shift, ctrl, alt)) return f;

    if (press.key == SDLK_TAB) {
        if (alt) return BiosKey{0, ALT_TAB_SCAN};
        if (ctrl) return BiosKey{0, CTRL_TAB_SCAN};
        if (shift) return BiosKey{0, TAB_SCAN};
        return BiosKey{9, TAB_SCAN};
    }
    if (press.key == SDLK_SPACE && (alt || ctrl)) return BiosKey{' ', SPACE_SCAN};
    if (alt) return altKey(press.key);
    if (ctrl) return ctrlKey(press.key);
    return std::nullopt;  // a key that types: its text follows
}

std::vector<BiosKey> mapText(std::string_view utf8) {
    std::vector<BiosKey> keys;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0E ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            ++i;  // a stray or cut-off byte
            continue;
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = code << 6 | (next & 0x3F);
        }
        i += valid ? length : 1;
        if (!valid) continue;
        if (auto character = cp437FromUnicode(code)) keys.push_back({*character, scanOfCharacter(*character)});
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
