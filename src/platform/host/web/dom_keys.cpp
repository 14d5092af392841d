#include "platform/host/web/dom_keys.h"

#include "platform/pc/fonts.h"

namespace host::web {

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

// The editing and cursor block: scan codes alone, with Ctrl, with Alt; and the keypad key
// that gives the same codes while the keypad gives no digits.
struct CursorKey {
    std::string_view code, keypad;
    uint8_t plain, ctrl, alt;
};
constexpr CursorKey CURSOR_KEYS[] = {
    {"ArrowUp", "Numpad8", 0x48, 0x8D, 0x98},   {"ArrowDown", "Numpad2", 0x50, 0x91, 0xA0},
    {"ArrowLeft", "Numpad4", 0x4B, 0x73, 0x9B}, {"ArrowRight", "Numpad6", 0x4D, 0x74, 0x9D},
    {"Home", "Numpad7", 0x47, 0x77, 0x97},      {"End", "Numpad1", 0x4F, 0x75, 0x9F},
    {"PageUp", "Numpad9", 0x49, 0x84, 0x99},    {"PageDown", "Numpad3", 0x51, 0x76, 0xA1},
    {"Insert", "Numpad0", 0x52, 0x92, 0xA2},    {"Delete", "NumpadDecimal", 0x53, 0x93, 0xA3},
};

// The keypad's digit keys while they give digits: the character and the key's own scan code.
struct KeypadDigit {
    std::string_view code;
    char character;
    uint8_t scan;
};
constexpr KeypadDigit KEYPAD_DIGITS[] = {
    {"Numpad7", '7', 0x47}, {"Numpad8", '8', 0x48}, {"Numpad9", '9', 0x49}, {"Numpad4", '4', 0x4B},
    {"Numpad5", '5', 0x4C}, {"Numpad6", '6', 0x4D}, {"Numpad1", '1', 0x4F}, {"Numpad2", '2', 0x50},
    {"Numpad3", '3', 0x51}, {"Numpad0", '0', 0x52}, {"NumpadDecimal", '.', 0x53},
};

// Keys that give the same code whatever NumLock says: plain, with Ctrl, with Alt.
struct FixedKey {
    std::string_view code;
    BiosKey plain, ctrl, alt;
};
constexpr FixedKey FIXED_KEYS[] = {
    {"Enter", {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {"NumpadEnter", {13, 0x1C}, {10, 0x1C}, {0, 0xA6}},
    {"Escape", {27, 0x01}, {27, 0x01}, {0, 0x01}},
    {"Backspace", {8, 0x0E}, {127, 0x0E}, {0, 0x0E}},
    {"NumpadDivide", {'/', 0x35}, {0, 0x95}, {0, 0xA4}},
    {"NumpadMultiply", {'*', 0x37}, {0, 0x96}, {0, 0x37}},
    {"NumpadSubtract", {'-', 0x4A}, {0, 0x8E}, {0, 0x4A}},
    {"NumpadAdd", {'+', 0x4E}, {0, 0x90}, {0, 0x4E}},
};

// The keys of the main block by the US character they carry (for Alt and Ctrl codes).
struct MainKey {
    std::string_view code;
    char character;
};
constexpr MainKey PUNCTUATION_KEYS[] = {
    {"Minus", '-'},     {"Equal", '='},   {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''},  {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'},  {"Slash", '/'},
};

// Function keys F1-F10 from these scan codes: plain, Shift, Ctrl, Alt; F11 and F12 have their own.
constexpr uint8_t F1_FIRST[4] = {0x3B, 0x54, 0x5E, 0x68};
constexpr uint8_t F11_CODES[4] = {0x85, 0x87, 0x89, 0x8B};
constexpr uint8_t F12_CODES[4] = {0x86, 0x88, 0x8A, 0x8C};

// Ctrl with a punctuation or digit key: the control character and the key's scan code.
struct CtrlKey {
    char character;
    BiosKey code;
};
constexpr CtrlKey CTRL_KEYS[] = {
    {'[', {0x1B, 0x1A}}, {'\\', {0x1C, 0x2B}}, {']', {0x1D, 0x1B}},
    {'-', {0x1F, 0x0C}}, {'2', {0x00, 0x03}},  {'6', {0x1E, 0x07}},
};

// Alt with a digit: 78h for 1 up to 80h for 9, then 81h for 0; Alt with - and = follow.
constexpr uint8_t ALT_ONE = 0x78, ALT_ZERO = 0x81, ALT_MINUS = 0x82, ALT_EQUALS = 0x83;
constexpr uint8_t SPACE_SCAN = 0x39, TAB_SCAN = 0x0F;
constexpr uint8_t CTRL_TAB_SCAN = 0x94, ALT_TAB_SCAN = 0xA5;

// The US character of a main-block key ("KeyA" -> 'a', "Digit1" -> '1', "Comma" -> ','), 0 for others.
char mainKeyCharacter(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    for (const MainKey& entry : PUNCTUATION_KEYS)
        if (entry.code == code) return entry.character;
    return 0;
}

std::optional<BiosKey> functionKey(std::string_view code, int column) {
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return std::nullopt;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return BiosKey{0, static_cast<uint8_t>(F1_FIRST[column] + n - 1)};
    if (n == 11) return BiosKey{0, F11_CODES[column]};
    if (n == 12) return BiosKey{0, F12_CODES[column]};
    return std::nullopt;
}

std::optional<BiosKey> altKey(char c) {
    if (c >= 'a' && c <= 'z') return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(c))};
    if (c == '0') return BiosKey{0, ALT_ZERO};
    if (c >= '1' && c <= '9') return BiosKey{0, static_cast<uint8_t>(ALT_ONE + (c - '1'))};
    if (c == '-') return BiosKey{0, ALT_MINUS};
    if (c == '=') return BiosKey{0, ALT_EQUALS};
    if (c != 0) return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(c))};
    return std::nullopt;
}

std::optional<BiosKey> ctrlKey(char c) {
    if (c >= 'a' && c <= 'z') return BiosKey{static_cast<uint8_t>(c - 'a' + 1), scanOfCharacter(static_cast<uint8_t>(c))};
    for (const CtrlKey& entry : CTRL_KEYS)
        if (entry.character == c) return entry.code;
    return std::nullopt;
}

// The one code point of a key value that types one character; 0 for named keys ("Enter").
char32_t singleCodePoint(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0E ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || utf8.size() != length) return 0;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    return code;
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

std::optional<BiosKey> mapDomKey(const DomKeyPress& press, bool numLock) {
    // Ctrl and Alt together is how some systems report AltGr: the layout's character is typed.
    const bool altGr = press.ctrl && press.alt;
    const bool alt = press.alt && !altGr;
    const bool ctrl = press.ctrl && !altGr;
    const int column = alt ? 3 : ctrl ? 2 : press.shift ? 1 : 0;

    // The keypad goes by its physical keys: what they give depends on NumLock (Shift inverts it).
    for (const KeypadDigit& entry : KEYPAD_DIGITS) {
        if (entry.code != press.code) continue;
        if (alt) return std::nullopt;  // Alt with keypad digits composes a code on a PC; not offered
        if (numLock != press.shift && !ctrl) return BiosKey{static_cast<uint8_t>(entry.character), entry.scan};
        for (const CursorKey& cursor : CURSOR_KEYS)
            if (cursor.keypad == press.code) return BiosKey{0, ctrl ? cursor.ctrl : cursor.plain};
        return std::nullopt;  // the centre key 5 without NumLock gives nothing
    }
    for (const FixedKey& entry : FIXED_KEYS)
        if (entry.code == press.code) return alt ? entry.alt : ctrl ? entry.ctrl : entry.plain;
    for (const CursorKey& entry : CURSOR_KEYS)
        if (entry.code == press.code) return BiosKey{0, alt ? entry.alt : ctrl ? entry.ctrl : entry.plain};
    if (auto f = functionKey(press.code, column)) return f;
    if (press.code == "Tab") {
        if (alt) return BiosKey{0, ALT_TAB_SCAN};
        if (ctrl) return BiosKey{0, CTRL_TAB_SCAN};
        if (press.shift) return BiosKey{0, TAB_SCAN};
        return BiosKey{9, TAB_SCAN};
    }
    if (press.code == "Space" && (alt || ctrl)) return BiosKey{' ', SPACE_SCAN};
    if (alt) return altKey(mainKeyCharacter(press.code));
    if (ctrl) return ctrlKey(mainKeyCharacter(press.code));

    // A key that types: the character the layout gives, in code page 437.
    const char32_t typed = singleCodePoint(press.key);
    if (typed == 0) return std::nullopt;
    auto character = cp437FromUnicode(typed);
    if (!character) return std::nullopt;
    return BiosKey{*character, scanOfCharacter(*character)};
}

}  // namespace host::web
