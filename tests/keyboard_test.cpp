// The keyboard table that the script parser and the window share.
#include "platform/host/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/headless/script.h"

namespace {

// The keys of a US keyboard's main block, row by row: unshifted legends, shifted legends and
// the first key's scan code (the keys of a row have consecutive codes).
struct Row {
    // Character k here and character k of the shifted string are the same key, and the loop stops
    // at this string's end, so both strings of a row must have equal length.
    const char* plain;
    const char* shifted;
    // Key k of the row has code firstScan + k: in the row from 1Eh, the semicolon at k = 9 gives
    // 27h.
    uint8_t firstScan;
} const US_ROWS[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

}  // namespace

// Looks up both legends of a key and expects one scan code, since Shift changes the character but
// not the key.
TEST(keyboardTable, every_printable_character_has_its_us_key) {
    int seen = 0;
    for (const Row& row : US_ROWS) {
        for (size_t k = 0; row.plain[k]; ++k) {
            const auto scan = static_cast<uint8_t>(row.firstScan + k);
            const auto plain = static_cast<uint8_t>(row.plain[k]), shifted = static_cast<uint8_t>(row.shifted[k]);
            EXPECT_EQ(host::scanOfCharacter(plain), scan) << row.plain[k];
            EXPECT_EQ(host::scanOfCharacter(shifted), scan) << row.shifted[k];
            // Two characters a key: the rows hold 12 + 12 + 12 + 11 = 47 keys, so 94 here and 95
            // with the space. A key dropped from the table fails the count below.
            seen += 2;
        }
    }
    EXPECT_EQ(host::scanOfCharacter(' '), 0x39);
    // With the space, that is every character from 20h to 7Eh.
    EXPECT_EQ(seen + 1, 0x7E - 0x20 + 1);
    // Zero means no key. 7Fh lies just past the tilde, and 82h is a code page 437 letter that the
    // US layout lacks.
    EXPECT_EQ(host::scanOfCharacter(0x7F), 0);
    EXPECT_EQ(host::scanOfCharacter(0x82), 0);
}

// After C++ unescaping the script holds eight characters to type. The backslash is typed as
// itself, and the newline ends the command without adding an Enter.
TEST(keyboardTable, script_type_gives_the_real_scan_codes) {
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript("type :\\|;\"'/?\n", script, error)) << error;
    ASSERT_EQ(script.commands.size(), 1u);
    // Characters on one key differ only in the first field: colon and semicolon both carry 27h,
    // slash and question mark 2Bh + 10 = 35h.
    const std::vector<host::BiosKey> expected = {{':', 0x27}, {'\\', 0x2B}, {'|', 0x2B}, {';', 0x27},
                                                 {'"', 0x28}, {'\'', 0x28}, {'/', 0x35}, {'?', 0x35}};
    EXPECT_EQ(script.commands[0].keys, expected);
}

// The mapping is not one to one: sharp s and Greek beta both land on E1h. Tab and code 0 give no
// character at all.
TEST(keyboardTable, unicode_text_maps_onto_code_page_437) {
    struct Case {
        char32_t code;
        int character;  // -1: none
    } cases[] = {
        {U'A', 'A'},       {U'~', '~'},       {U'\u00E9', 0x82}, {U'\u00DF', 0xE1}, {U'\u03B2', 0xE1},
        {U'\u2500', 0xC4}, {U'\u263A', 0x01}, {U'\u20AC', -1},   {U'\t', -1},       {0, -1},
    };
    for (const Case& c : cases) {
        auto got = host::cp437FromUnicode(c.code);
        // -1 lies outside the byte range, so a missing result can't pass for character 0.
        EXPECT_EQ(got ? *got : -1, c.character) << static_cast<uint32_t>(c.code);
    }
}

// Names ignore case and take plus or minus after a modifier. Ctrl keeps the low five bits of the
// letter, so Z (5Ah) becomes 26, while Alt gives character 0. The last two rows are a whole UTF-8
// letter, which has a character but scan code 0, and its first byte alone, which is refused.
TEST(keyboardTable, key_names_with_modifiers) {
    struct Case {
        const char* name;
        bool known;
        host::BiosKey key;
    } cases[] = {
        {"F12", true, {0, 0x86}},
        {"f11", true, {0, 0x85}},
        {"f10", true, {0, 0x44}},
        {"f13", false, {}},
        {"f0", false, {}},
        {"alt+;", true, {0, 0x27}},
        {"alt-=", true, {0, 0x83}},
        {"alt+!", false, {}},
        {"ctrl+[", true, {0x1B, 0x1A}},
        {"ctrl+Z", true, {26, 0x2C}},
        {":", true, {':', 0x27}},
        {"ab", false, {}},
        {"\xC3\xA9", true, {0x82, 0}},
        {"\xC3", false, {}},
    };
    for (const Case& c : cases) {
        auto got = host::keyFromName(c.name);
        // Stops at a wrong verdict; for refused names the key column is only a filler and is not
        // compared.
        ASSERT_EQ(got.has_value(), c.known) << c.name;
        if (got) {
            EXPECT_EQ(*got, c.key) << c.name;
        }
    }
}

TEST(keyboardTable, keys_of_their_own_with_modifiers_and_numlock) {
    using host::Key;
    // The held flags are Shift, Ctrl, Alt in that order, so {false, true} is Ctrl. On the keypad
    // digits Shift reverses NumLock: keypad 2 gives '2' when exactly one of them is on, and 50h
    // stays the scan code either way.
    struct Case {
        const char* what;
        Key key;
        host::Modifiers held;
        bool numLock;
        std::optional<host::BiosKey> want;
    } cases[] = {
        {"Shift+Up is Up", Key::Up, {true}, false, host::BiosKey{0, 0x48}},
        {"Ctrl+Home", Key::Home, {false, true}, false, host::BiosKey{0, 0x77}},
        {"Alt+Delete", Key::Delete, {false, false, true}, false, host::BiosKey{0, 0xA3}},
        {"Alt wins over Ctrl", Key::Insert, {false, true, true}, false, host::BiosKey{0, 0xA2}},
        {"Shift+Tab", Key::Tab, {true}, false, host::BiosKey{0, 0x0F}},
        {"Ctrl+Tab", Key::Tab, {false, true}, false, host::BiosKey{0, 0x94}},
        {"Alt+Escape", Key::Escape, {false, false, true}, false, host::BiosKey{0, 0x01}},
        {"keypad 5 with NumLock", Key::Keypad5, {}, true, host::BiosKey{'5', 0x4C}},
        {"keypad 5 without NumLock", Key::Keypad5, {}, false, std::nullopt},
        {"Shift+keypad 2 with NumLock is Down", Key::Keypad2, {true}, true, host::BiosKey{0, 0x50}},
        {"Shift+keypad 2 without NumLock is 2", Key::Keypad2, {true}, false, host::BiosKey{'2', 0x50}},
        {"Ctrl+keypad 0 is Ctrl+Ins", Key::Keypad0, {false, true}, true, host::BiosKey{0, 0x92}},
        {"keypad - with Ctrl", Key::KeypadSubtract, {false, true}, false, host::BiosKey{0, 0x8E}},
        {"keypad + with Alt", Key::KeypadAdd, {false, false, true}, false, host::BiosKey{0, 0x4E}},
        {"keypad Enter with Ctrl", Key::KeypadEnter, {false, true}, false, host::BiosKey{10, 0x1C}},
        {"F1", Key::F1, {}, false, host::BiosKey{0, 0x3B}},
        {"Ctrl+F10", Key::F10, {false, true}, false, host::BiosKey{0, 0x67}},
        {"Shift+F11", Key::F11, {true}, false, host::BiosKey{0, 0x87}},
        {"Alt+F12", Key::F12, {false, false, true}, false, host::BiosKey{0, 0x8C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the optionals whole, so the row that expects no keystroke needs no branch of
        // its own.
        EXPECT_EQ(host::keystrokeOf(c.key, c.held, c.numLock), c.want);
    }
}

// Checks the name lookup against the key table, with no modifiers and NumLock off, so the two
// can't drift apart.
TEST(keyboardTable, script_names_give_the_keys_plain_codes) {
    using host::Key;
    struct Case {
        const char* name;
        Key key;
    } cases[] = {
        {"esc", Key::Escape},    {"enter", Key::Enter}, {"backspace", Key::Backspace},
        {"tab", Key::Tab},       {"space", Key::Space}, {"up", Key::Up},
        {"down", Key::Down},     {"left", Key::Left},   {"right", Key::Right},
        {"home", Key::Home},     {"end", Key::End},     {"pgup", Key::PageUp},
        {"pgdn", Key::PageDown}, {"ins", Key::Insert},  {"del", Key::Delete},
        {"f1", Key::F1},         {"f12", Key::F12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto named = host::keyFromName(c.name);
        // Needed before the comparison: two empty optionals are equal, and an unknown name could
        // otherwise pass.
        ASSERT_TRUE(named.has_value());
        EXPECT_EQ(named, host::keystrokeOf(c.key, {}, false));
    }
}
