#include "platform/host/keyboard.h"

#include <cctype>
#include <string>

#include "platform/pc/fonts.h"

namespace host {

namespace {

// The scan codes of the US keyboard for the printable ASCII characters 20h-7Eh: a shifted
// character comes from the same key as its unshifted one (: and ; from 27h, | and \ from 2Bh).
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

// The keys of their own: the name a script gives them, and their codes plain, with Shift, with
// Ctrl and with Alt (BIOS codes of the US keyboard; {0, 0} where that combination gives none).
// A keypad digit key's row holds its digit; the cursor key it doubles as is named beside it.
struct KeyCodes {
    Key key;
    const char* name;  // nullptr: scripts do not name it
    BiosKey plain, shift, ctrl, alt;
    Key cursor = key;  // for the keypad's digit keys: the cursor key it gives without NumLock
};
constexpr BiosKey NONE{};
constexpr BiosKey BREAK{0, 0};  // Ctrl-Break's empty key, which no table entry can hold
constexpr KeyCodes KEY_CODES[] = {
    {Key::Escape, "esc", {27, scan::ESC}, {27, scan::ESC}, {27, scan::ESC}, {0, scan::ESC}},
    {Key::Enter, "enter", {13, scan::ENTER}, {13, scan::ENTER}, {10, scan::ENTER}, {0, scan::ENTER}},
    {Key::Backspace,
     "backspace",
     {8, scan::BACKSPACE},
     {8, scan::BACKSPACE},
     {127, scan::BACKSPACE},
     {0, scan::BACKSPACE}},
    {Key::Tab, "tab", {9, scan::TAB}, {0, scan::TAB}, {0, scan::CTRL_TAB}, {0, scan::ALT_TAB}},
    {Key::Space, "space", {32, scan::SPACE}, {32, scan::SPACE}, {32, scan::SPACE}, {32, scan::SPACE}},
    {Key::Up, "up", {0, scan::UP}, {0, scan::UP}, {0, 0x8D}, {0, 0x98}},
    {Key::Down, "down", {0, scan::DOWN}, {0, scan::DOWN}, {0, 0x91}, {0, 0xA0}},
    {Key::Left, "left", {0, scan::LEFT}, {0, scan::LEFT}, {0, 0x73}, {0, 0x9B}},
    {Key::Right, "right", {0, scan::RIGHT}, {0, scan::RIGHT}, {0, 0x74}, {0, 0x9D}},
    {Key::Home, "home", {0, scan::HOME}, {0, scan::HOME}, {0, 0x77}, {0, 0x97}},
    {Key::End, "end", {0, scan::END}, {0, scan::END}, {0, 0x75}, {0, 0x9F}},
    {Key::PageUp, "pgup", {0, scan::PGUP}, {0, scan::PGUP}, {0, 0x84}, {0, 0x99}},
    {Key::PageDown, "pgdn", {0, scan::PGDN}, {0, scan::PGDN}, {0, 0x76}, {0, 0xA1}},
    {Key::Insert, "ins", {0, scan::INS}, {0, scan::INS}, {0, 0x92}, {0, 0xA2}},
    {Key::Delete, "del", {0, scan::DEL}, {0, scan::DEL}, {0, 0x93}, {0, 0xA3}},
    {Key::Keypad7, nullptr, {'7', 0x47}, {}, {}, {}, Key::Home},
    {Key::Keypad8, nullptr, {'8', 0x48}, {}, {}, {}, Key::Up},
    {Key::Keypad9, nullptr, {'9', 0x49}, {}, {}, {}, Key::PageUp},
    {Key::Keypad4, nullptr, {'4', 0x4B}, {}, {}, {}, Key::Left},
    {Key::Keypad5, nullptr, {'5', 0x4C}, {}, {}, {}, Key::Keypad5},
    {Key::Keypad6, nullptr, {'6', 0x4D}, {}, {}, {}, Key::Right},
    {Key::Keypad1, nullptr, {'1', 0x4F}, {}, {}, {}, Key::End},
    {Key::Keypad2, nullptr, {'2', 0x50}, {}, {}, {}, Key::Down},
    {Key::Keypad3, nullptr, {'3', 0x51}, {}, {}, {}, Key::PageDown},
    {Key::Keypad0, nullptr, {'0', 0x52}, {}, {}, {}, Key::Insert},
    {Key::KeypadDecimal, nullptr, {'.', 0x53}, {}, {}, {}, Key::Delete},
    {Key::KeypadEnter, nullptr, {13, scan::ENTER}, {13, scan::ENTER}, {10, scan::ENTER}, {0, 0xA6}},
    {Key::KeypadDivide, nullptr, {'/', 0x35}, {'/', 0x35}, {0, 0x95}, {0, 0xA4}},
    {Key::KeypadMultiply, nullptr, {'*', 0x37}, {'*', 0x37}, {0, 0x96}, {0, 0x37}},
    {Key::KeypadSubtract, nullptr, {'-', 0x4A}, {'-', 0x4A}, {0, 0x8E}, {0, 0x4A}},
    {Key::KeypadAdd, nullptr, {'+', 0x4E}, {'+', 0x4E}, {0, 0x90}, {0, 0x4E}},
};

const KeyCodes* codesOf(Key key) {
    for (const KeyCodes& entry : KEY_CODES)
        if (entry.key == key) return &entry;
    return nullptr;
}

bool isKeypadDigit(const KeyCodes& entry) { return entry.cursor != entry.key || entry.key == Key::Keypad5; }

// Ctrl with a punctuation or digit key: the control character and the key's scan code.
struct CtrlKey {
    char key;
    BiosKey code;
};
constexpr CtrlKey CTRL_KEYS[] = {
    {'[', {0x1B, 0x1A}}, {'\\', {0x1C, 0x2B}}, {']', {0x1D, 0x1B}},
    {'-', {0x1F, 0x0C}}, {'2', {0x00, 0x03}},  {'6', {0x1E, 0x07}},
};

constexpr char32_t GREEK_BETA = U'\u03B2';
constexpr uint8_t SHARP_S = 0xE1;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

uint8_t scanOfCharacter(uint8_t character) {
    if (character < 0x20 || character > 0x7E) return 0;
    return ASCII_SCAN[character - 0x20];
}

BiosKey keyOfCharacter(uint8_t character) { return {character, scanOfCharacter(character)}; }

std::optional<uint8_t> cp437FromUnicode(char32_t code) {
    if (code >= 0x20 && code <= 0x7E) return static_cast<uint8_t>(code);
    for (int c = 1; c <= 0xFF; ++c)
        if (pc::cp437ToUnicode(static_cast<uint8_t>(c)) == code) return static_cast<uint8_t>(c);
    if (code == GREEK_BETA) return SHARP_S;
    return std::nullopt;
}

bool isTypedCharacter(uint8_t character) { return (character >= 0x20 && character <= 0x7E) || character >= 0x80; }

bool nextCodePoint(std::string_view text, size_t& i, char32_t& code) {
    if (i >= text.size()) return false;
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
    char32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80) return false;
        cp = cp << 6 | (next & 0x3F);
    }
    code = cp;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

std::optional<BiosKey> altKeyOf(char key) {
    if (isLetter(key)) return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(key))};
    if (key == '0') return BiosKey{0, scan::ALT_ZERO};
    if (key >= '1' && key <= '9') return BiosKey{0, static_cast<uint8_t>(scan::ALT_ONE + (key - '1'))};
    if (key == '-') return BiosKey{0, scan::ALT_MINUS};
    if (key == '=') return BiosKey{0, scan::ALT_EQUALS};
    switch (key) {
    case '[':
    case ']':
    case ';':
    case '\'':
    case '`':
    case '\\':
    case ',':
    case '.':
    case '/': return BiosKey{0, scanOfCharacter(static_cast<uint8_t>(key))};
    default: return std::nullopt;
    }
}

std::optional<BiosKey> ctrlKeyOf(char key) {
    if (isLetter(key)) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
        return BiosKey{static_cast<uint8_t>(letter - 'a' + 1), scanOfCharacter(static_cast<uint8_t>(letter))};
    }
    for (const CtrlKey& entry : CTRL_KEYS)
        if (entry.key == key) return entry.code;
    return std::nullopt;
}

std::optional<BiosKey> functionKey(int number, bool shift, bool ctrl, bool alt) {
    const int column = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
    if (number >= 1 && number <= 10) {
        constexpr uint8_t FIRST[4] = {scan::F1, scan::SHIFT_F1, scan::CTRL_F1, scan::ALT_F1};
        return BiosKey{0, static_cast<uint8_t>(FIRST[column] + (number - 1))};
    }
    constexpr uint8_t F11_CODES[4] = {scan::F11, scan::SHIFT_F11, scan::CTRL_F11, scan::ALT_F11};
    constexpr uint8_t F12_CODES[4] = {scan::F12, scan::SHIFT_F12, scan::CTRL_F12, scan::ALT_F12};
    if (number == 11) return BiosKey{0, F11_CODES[column]};
    if (number == 12) return BiosKey{0, F12_CODES[column]};
    return std::nullopt;
}

std::optional<BiosKey> keystrokeOf(Key key, Modifiers held, bool numLock) {
    // Ctrl-Break: the BIOS puts the empty key 0000h into its buffer; Pause alone gives no key.
    if (key == Key::Break) return held.ctrl ? std::optional<BiosKey>(BREAK) : std::nullopt;
    if (key >= Key::F1 && key <= Key::F12)
        return functionKey(static_cast<int>(key) - static_cast<int>(Key::F1) + 1, held.shift, held.ctrl, held.alt);
    const KeyCodes* entry = codesOf(key);
    if (!entry) return std::nullopt;
    if (isKeypadDigit(*entry)) {
        if (held.alt) return std::nullopt;
        if (numLock != held.shift && !held.ctrl) return entry->plain;
        const KeyCodes* cursor = codesOf(entry->cursor);
        if (cursor == entry) return std::nullopt;
        return held.ctrl ? cursor->ctrl : cursor->plain;
    }
    const BiosKey code = held.alt ? entry->alt : held.ctrl ? entry->ctrl : held.shift ? entry->shift : entry->plain;
    if (code == NONE) return std::nullopt;
    return code;
}

std::optional<BiosKey> keyFromName(std::string_view name) {
    const std::string n = lower(name);
    if (n == "ctrl+break") return BREAK;
    for (const KeyCodes& k : KEY_CODES)
        if (k.name && n == k.name) return k.plain;
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < n.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return std::nullopt;
            number = number * 10 + (n[i] - '0');
        }
        if (n[1] != '0')
            if (auto f = functionKey(number, false, false, false)) return f;
    }
    if (n.size() == 5 && (n.rfind("alt+", 0) == 0 || n.rfind("alt-", 0) == 0)) return altKeyOf(n[4]);
    if (n.size() == 6 && (n.rfind("ctrl+", 0) == 0 || n.rfind("ctrl-", 0) == 0)) return ctrlKeyOf(n[5]);
    // One character of the code page, written in UTF-8.
    size_t i = 0;
    char32_t code = 0;
    if (!nextCodePoint(name, i, code) || i != name.size()) return std::nullopt;
    if (auto character = cp437FromUnicode(code)) return keyOfCharacter(*character);
    return std::nullopt;
}

}  // namespace host
