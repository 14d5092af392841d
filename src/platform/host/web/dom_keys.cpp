#include "platform/host/web/dom_keys.h"

namespace host::web {

namespace {

// The browser's names (KeyboardEvent.code) of the keys that give a keystroke of their own.
struct DomKey {
    std::string_view code;
    Key key;
};
constexpr DomKey DOM_KEYS[] = {
    {"Escape", Key::Escape},
    {"Enter", Key::Enter},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Space", Key::Space},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"Numpad0", Key::Keypad0},
    {"Numpad1", Key::Keypad1},
    {"Numpad2", Key::Keypad2},
    {"Numpad3", Key::Keypad3},
    {"Numpad4", Key::Keypad4},
    {"Numpad5", Key::Keypad5},
    {"Numpad6", Key::Keypad6},
    {"Numpad7", Key::Keypad7},
    {"Numpad8", Key::Keypad8},
    {"Numpad9", Key::Keypad9},
    {"NumpadDecimal", Key::KeypadDecimal},
    {"NumpadEnter", Key::KeypadEnter},
    {"NumpadDivide", Key::KeypadDivide},
    {"NumpadMultiply", Key::KeypadMultiply},
    {"NumpadSubtract", Key::KeypadSubtract},
    {"NumpadAdd", Key::KeypadAdd},
};

// The main block's punctuation keys by the US character they carry (for Alt and Ctrl codes).
struct PunctuationKey {
    std::string_view code;
    char character;
};
constexpr PunctuationKey PUNCTUATION_KEYS[] = {
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
};

// The US character of a main-block key ("KeyA" -> 'a', "Digit1" -> '1', "Comma" -> ','), 0 for others.
char mainKeyCharacter(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    for (const PunctuationKey& entry : PUNCTUATION_KEYS)
        if (entry.code == code) return entry.character;
    return 0;
}

}  // namespace

std::optional<Key> keyOfDomCode(std::string_view code) {
    for (const DomKey& entry : DOM_KEYS)
        if (entry.code == code) return entry.key;
    // "F1" to "F12".
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F' || code[1] == '0') return std::nullopt;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return std::nullopt;
    return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
}

std::optional<BiosKey> mapDomKey(const DomKeyPress& press, bool numLock) {
    // Ctrl and Alt together is how some systems report AltGr: the layout's character is typed.
    const bool altGr = press.ctrl && press.alt;
    const Modifiers held{press.shift, press.ctrl && !altGr, press.alt && !altGr};

    // A key of its own; the space bar only with Ctrl or Alt, else it types its character.
    if (auto key = keyOfDomCode(press.code); key && (*key != Key::Space || held.ctrl || held.alt))
        return keystrokeOf(*key, held, numLock);
    if (held.alt) return altKeyOf(mainKeyCharacter(press.code));
    if (held.ctrl) return ctrlKeyOf(mainKeyCharacter(press.code));

    // A key that types: the one character the layout gives, in code page 437.
    size_t i = 0;
    char32_t typed = 0;
    if (!nextCodePoint(press.key, i, typed) || i != press.key.size()) return std::nullopt;
    auto character = cp437FromUnicode(typed);
    if (!character || !isTypedCharacter(*character)) return std::nullopt;
    return keyOfCharacter(*character);
}

bool leftToBrowser(const DomKeyPress& press, bool meta) {
    if (meta) return true;
    const std::string_view code = press.code;
    if (!press.ctrl && !press.alt) return !press.shift && (code == "F5" || code == "F11" || code == "F12");
    if (!press.ctrl || press.alt) return false;
    static constexpr std::string_view WITH_CTRL[] = {"KeyR",   "KeyL",      "KeyT",           "KeyW",  "KeyN",
                                                     "Tab",    "PageUp",    "PageDown",       "Equal", "Minus",
                                                     "Digit0", "NumpadAdd", "NumpadSubtract", "F5"};
    static constexpr std::string_view WITH_CTRL_SHIFT[] = {"KeyI", "KeyJ", "KeyC"};
    for (std::string_view c : WITH_CTRL)
        if (code == c) return true;
    if (press.shift)
        for (std::string_view c : WITH_CTRL_SHIFT)
            if (code == c) return true;
    return false;
}

}  // namespace host::web
