// The keyboard table that the script parser and the window share.
#include "platform/host/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/headless/script.h"

namespace {

// The keys of a US keyboard's main block, row by row: unshifted legends, shifted legends and
// the first key's scan code (the keys of a row have consecutive codes).
struct Row {
    const char* plain;
    const char* shifted;
    uint8_t firstScan;
} const US_ROWS[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

}  // namespace

TEST(keyboardTable, every_printable_character_has_its_us_key) {
    int seen = 0;
    for (const Row& row : US_ROWS) {
        for (size_t k = 0; row.plain[k]; ++k) {
            const auto scan = static_cast<uint8_t>(row.firstScan + k);
            const auto plain = static_cast<uint8_t>(row.plain[k]), shifted = static_cast<uint8_t>(row.shifted[k]);
            EXPECT_EQ(host::scanOfCharacter(plain), scan) << row.plain[k];
            EXPECT_EQ(host::scanOfCharacter(shifted), scan) << row.shifted[k];
            seen += 2;
        }
    }
    EXPECT_EQ(host::scanOfCharacter(' '), 0x39);
    // With the space, that is every character from 20h to 7Eh.
    EXPECT_EQ(seen + 1, 0x7E - 0x20 + 1);
    EXPECT_EQ(host::scanOfCharacter(0x7F), 0);
    EXPECT_EQ(host::scanOfCharacter(0x82), 0);
}

TEST(keyboardTable, script_type_gives_the_real_scan_codes) {
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript("type :\\|;\"'/?\n", script, error)) << error;
    ASSERT_EQ(script.commands.size(), 1u);
    const std::vector<host::BiosKey> expected = {
        {':', 0x27}, {'\\', 0x2B}, {'|', 0x2B}, {';', 0x27}, {'"', 0x28}, {'\'', 0x28}, {'/', 0x35}, {'?', 0x35}};
    EXPECT_EQ(script.commands[0].keys, expected);
}

TEST(keyboardTable, unicode_text_maps_onto_code_page_437) {
    struct Case {
        char32_t code;
        int character;  // -1: none
    } cases[] = {
        {U'A', 'A'},      {U'~', '~'},      {U'\u00E9', 0x82}, {U'\u00DF', 0xE1}, {U'\u03B2', 0xE1},
        {U'\u2500', 0xC4}, {U'\u263A', 0x01}, {U'\u20AC', -1},   {U'\t', -1},       {0, -1},
    };
    for (const Case& c : cases) {
        auto got = host::cp437FromUnicode(c.code);
        EXPECT_EQ(got ? *got : -1, c.character) << static_cast<uint32_t>(c.code);
    }
}

TEST(keyboardTable, key_names_with_modifiers) {
    struct Case {
        const char* name;
        bool known;
        host::BiosKey key;
    } cases[] = {
        {"F12", true, {0, 0x86}},  {"f11", true, {0, 0x85}},   {"f10", true, {0, 0x44}},    {"f13", false, {}},
        {"f0", false, {}},         {"alt+;", true, {0, 0x27}}, {"alt-=", true, {0, 0x83}},  {"alt+!", false, {}},
        {"ctrl+[", true, {0x1B, 0x1A}}, {"ctrl+Z", true, {26, 0x2C}}, {":", true, {':', 0x27}}, {"ab", false, {}},
        {"\xC3\xA9", true, {0x82, 0}}, {"\xC3", false, {}},
    };
    for (const Case& c : cases) {
        auto got = host::keyFromName(c.name);
        ASSERT_EQ(got.has_value(), c.known) << c.name;
        if (got) {
            EXPECT_EQ(*got, c.key) << c.name;
        }
    }
}
