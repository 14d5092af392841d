/*
 * Checks how SDL keyboard input becomes BIOS keystrokes, which arrives by two ways: key presses go
 * through mapKeyPress and typed text through mapText. A key that types gives nothing as a press
 * and its character as text, while Alt, Ctrl, function, cursor and keypad keys are settled by the
 * press. KeyboardTranslator joins the two ways and carries state from a press to the text after
 * it, so the order of its calls matters. Most expected codes are written out; two tests compare
 * with what the script parser gives for the same keys.
 */
#include "platform/host/window/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/host/headless/script.h"

using host::window::BiosKey;
using host::window::KeyboardTranslator;
using host::window::KeyPress;
using host::window::mapKeyPress;
using host::window::mapText;

namespace {

// ALT is the left key and ALTGR the right one, and they must stay apart: left Alt with q gives the
// Alt code 0x10, while AltGr with q gives nothing and leaves the character to the layout's text.
constexpr uint16_t NONE = KMOD_NONE, SHIFT = KMOD_LSHIFT, CTRL = KMOD_LCTRL, ALT = KMOD_LALT, ALTGR = KMOD_RALT;
constexpr bool NUM_ON = true, NUM_OFF = false;

// A key of the main block as SDL reports it (the mapping goes by the key code there).
KeyPress key(SDL_Keycode code, uint16_t mod = NONE) { return {code, SDL_SCANCODE_UNKNOWN, mod}; }
// A keypad key: SDL reports the keypad's own key code whatever the host's NumLock says.
KeyPress keypad(SDL_Scancode scancode, uint16_t mod = NONE) {
    // SDL forms the key code of a key without a character by setting a high bit on its scancode,
    // so this yields the same value as SDLK_KP_8 for SDL_SCANCODE_KP_8. Unlike key(), it fills in
    // the scancode too.
    return {SDL_SCANCODE_TO_KEYCODE(scancode), scancode, mod};
}

// Turns a keystroke into "character/scan" in decimal, so that a failed comparison prints something
// readable. Alt+V, {0, 0x2F}, becomes "0/47", and keypad 8 with NumLock on, {'8', 0x48}, becomes
// "56/72".
std::string show(const std::optional<BiosKey>& k) {
    // A word no pair of numbers can equal, so a missing keystroke never matches a real one.
    if (!k) return "nothing";
    return std::to_string(k->character) + "/" + std::to_string(k->scan);
}

}  // namespace

// The codes run in series that the rows sample. F1 to F10 are 0x3B to 0x44, and F1 moves to 0x54
// with Shift and 0x68 with Alt. Alt+1 to Alt+9 are 0x78 to 0x80, with Alt+0 after them at 0x81.
// Ctrl with a letter gives its place in the alphabet, so Ctrl+Z is 26, with Shift held too. Up and
// Down are tried with NumLock on because it must affect the keypad only.
TEST(mapKeyPress, gives_the_bios_codes_of_the_keys_the_program_reads) {
    struct Case {
        const char* name;
        KeyPress press;
        bool numLock;
        // Empty covers two cases that mapKeyPress does not tell apart: a key whose character comes
        // later as text, such as "a", and one that gives nothing at all, such as Shift alone.
        std::optional<BiosKey> expected;
    } cases[] = {
        {"Enter", key(SDLK_RETURN), NUM_OFF, BiosKey{13, 0x1C}},
        {"Esc", key(SDLK_ESCAPE), NUM_OFF, BiosKey{27, 0x01}},
        {"Backspace", key(SDLK_BACKSPACE), NUM_OFF, BiosKey{8, 0x0E}},
        {"Tab", key(SDLK_TAB), NUM_OFF, BiosKey{9, 0x0F}},
        {"Shift+Tab", key(SDLK_TAB, SHIFT), NUM_OFF, BiosKey{0, 0x0F}},
        {"Up", key(SDLK_UP), NUM_ON, BiosKey{0, 0x48}},
        {"Down", key(SDLK_DOWN), NUM_ON, BiosKey{0, 0x50}},
        {"Left", key(SDLK_LEFT), NUM_OFF, BiosKey{0, 0x4B}},
        {"Right", key(SDLK_RIGHT), NUM_OFF, BiosKey{0, 0x4D}},
        {"Home", key(SDLK_HOME), NUM_OFF, BiosKey{0, 0x47}},
        {"End", key(SDLK_END), NUM_OFF, BiosKey{0, 0x4F}},
        {"PgUp", key(SDLK_PAGEUP), NUM_OFF, BiosKey{0, 0x49}},
        {"PgDn", key(SDLK_PAGEDOWN), NUM_OFF, BiosKey{0, 0x51}},
        {"Ins", key(SDLK_INSERT), NUM_OFF, BiosKey{0, 0x52}},
        {"Del", key(SDLK_DELETE), NUM_OFF, BiosKey{0, 0x53}},
        {"Ctrl+Left", key(SDLK_LEFT, CTRL), NUM_OFF, BiosKey{0, 0x73}},
        {"F1", key(SDLK_F1), NUM_OFF, BiosKey{0, 0x3B}},
        {"F2", key(SDLK_F2), NUM_OFF, BiosKey{0, 0x3C}},
        {"F3", key(SDLK_F3), NUM_OFF, BiosKey{0, 0x3D}},
        {"F10", key(SDLK_F10), NUM_OFF, BiosKey{0, 0x44}},
        {"Shift+F1", key(SDLK_F1, SHIFT), NUM_OFF, BiosKey{0, 0x54}},
        {"Alt+F1", key(SDLK_F1, ALT), NUM_OFF, BiosKey{0, 0x68}},
        {"Alt+Q", key(SDLK_q, ALT), NUM_OFF, BiosKey{0, 0x10}},
        {"Alt+V", key(SDLK_v, ALT), NUM_OFF, BiosKey{0, 0x2F}},
        {"Alt+C", key(SDLK_c, ALT), NUM_OFF, BiosKey{0, 0x2E}},
        {"Alt+H", key(SDLK_h, ALT), NUM_OFF, BiosKey{0, 0x23}},
        {"Alt+D", key(SDLK_d, ALT), NUM_OFF, BiosKey{0, 0x20}},
        {"Alt+M", key(SDLK_m, ALT), NUM_OFF, BiosKey{0, 0x32}},
        {"Alt+S", key(SDLK_s, ALT), NUM_OFF, BiosKey{0, 0x1F}},
        {"Alt+A", key(SDLK_a, ALT), NUM_OFF, BiosKey{0, 0x1E}},
        {"Alt+G", key(SDLK_g, ALT), NUM_OFF, BiosKey{0, 0x22}},
        {"Alt+Shift+V", key(SDLK_v, ALT | SHIFT), NUM_OFF, BiosKey{0, 0x2F}},
        {"Alt+1", key(SDLK_1, ALT), NUM_OFF, BiosKey{0, 0x78}},
        {"Alt+2", key(SDLK_2, ALT), NUM_OFF, BiosKey{0, 0x79}},
        {"Alt+3", key(SDLK_3, ALT), NUM_OFF, BiosKey{0, 0x7A}},
        {"Alt+5", key(SDLK_5, ALT), NUM_OFF, BiosKey{0, 0x7C}},
        {"Alt+8", key(SDLK_8, ALT), NUM_OFF, BiosKey{0, 0x7F}},
        {"Alt+9", key(SDLK_9, ALT), NUM_OFF, BiosKey{0, 0x80}},
        {"Alt+0", key(SDLK_0, ALT), NUM_OFF, BiosKey{0, 0x81}},
        {"Alt+]", key(SDLK_RIGHTBRACKET, ALT), NUM_OFF, BiosKey{0, 0x1B}},
        {"Alt+Esc", key(SDLK_ESCAPE, ALT), NUM_OFF, BiosKey{0, 0x01}},
        {"Ctrl+A", key(SDLK_a, CTRL), NUM_OFF, BiosKey{1, 0x1E}},
        {"Ctrl+C", key(SDLK_c, CTRL), NUM_OFF, BiosKey{3, 0x2E}},
        {"Ctrl+Z", key(SDLK_z, CTRL | SHIFT), NUM_OFF, BiosKey{26, 0x2C}},
        {"Ctrl+- (code 31)", key(SDLK_MINUS, CTRL), NUM_OFF, BiosKey{31, 0x0C}},
        {"Ctrl+Enter", key(SDLK_RETURN, CTRL), NUM_OFF, BiosKey{10, 0x1C}},
        {"Ctrl+Space", key(SDLK_SPACE, CTRL), NUM_OFF, BiosKey{32, 0x39}},
        // Keys that type leave it to their text; AltGr types what the layout gives.
        {"a", key(SDLK_a), NUM_OFF, std::nullopt},
        {"Shift+a", key(SDLK_a, SHIFT), NUM_OFF, std::nullopt},
        {"Space", key(SDLK_SPACE), NUM_OFF, std::nullopt},
        {"AltGr+q", key(SDLK_q, ALTGR), NUM_OFF, std::nullopt},
        {"Shift alone", key(SDLK_LSHIFT, SHIFT), NUM_OFF, std::nullopt},
        // The keypad follows the BIOS NumLock bit; Shift turns it around.
        {"keypad 8, NumLock off", keypad(SDL_SCANCODE_KP_8), NUM_OFF, BiosKey{0, 0x48}},
        {"keypad 2, NumLock off", keypad(SDL_SCANCODE_KP_2), NUM_OFF, BiosKey{0, 0x50}},
        {"keypad 7, NumLock off", keypad(SDL_SCANCODE_KP_7), NUM_OFF, BiosKey{0, 0x47}},
        {"keypad ., NumLock off", keypad(SDL_SCANCODE_KP_PERIOD), NUM_OFF, BiosKey{0, 0x53}},
        {"keypad 5, NumLock off", keypad(SDL_SCANCODE_KP_5), NUM_OFF, std::nullopt},
        {"keypad 8, NumLock on", keypad(SDL_SCANCODE_KP_8), NUM_ON, BiosKey{'8', 0x48}},
        {"keypad 5, NumLock on", keypad(SDL_SCANCODE_KP_5), NUM_ON, BiosKey{'5', 0x4C}},
        {"keypad 0, NumLock on", keypad(SDL_SCANCODE_KP_0), NUM_ON, BiosKey{'0', 0x52}},
        {"Shift+keypad 8, NumLock on", keypad(SDL_SCANCODE_KP_8, SHIFT), NUM_ON, BiosKey{0, 0x48}},
        {"Shift+keypad 8, NumLock off", keypad(SDL_SCANCODE_KP_8, SHIFT), NUM_OFF, BiosKey{'8', 0x48}},
        {"keypad Enter", keypad(SDL_SCANCODE_KP_ENTER), NUM_ON, BiosKey{13, 0x1C}},
        {"keypad /", keypad(SDL_SCANCODE_KP_DIVIDE), NUM_OFF, BiosKey{'/', 0x35}},
        {"keypad -", keypad(SDL_SCANCODE_KP_MINUS), NUM_ON, BiosKey{'-', 0x4A}},
    };
    for (const Case& c : cases) EXPECT_EQ(show(mapKeyPress(c.press, c.numLock)), show(c.expected)) << c.name;
}

TEST(mapText, gives_code_page_437_characters_with_their_scan_codes) {
    struct Case {
        // UTF-8 text. Some literals are split in two because a hex escape takes in every hex digit
        // after it: "\xAC" followed directly by "b" would be read as one escape.
        const char* text;
        // A list, since one string can give several keystrokes or none. Characters the US keyboard
        // lacks come with scan code 0, as é does with {0x82, 0}; "a" and "A" share 0x1E, the code
        // of their common key.
        std::vector<BiosKey> expected;
    } cases[] = {
        {"a", {{'a', 0x1E}}},
        {"A", {{'A', 0x1E}}},
        {"=", {{'=', 0x0D}}},
        {"/", {{'/', 0x35}}},
        {" ", {{' ', 0x39}}},
        {"\\", {{'\\', 0x2B}}},
        {"\xC3\xA9", {{0x82, 0}}},                                                           // é
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", {{0x8E, 0}, {0x99, 0}, {0x9A, 0}, {0xE1, 0}}},  // ÄÖÜß
        {"\xC2\xA3\xC2\xBD", {{0x9C, 0}, {0xAB, 0}}},                                        // £½
        {"\xE2\x94\x80", {{0xC4, 0}}},                                                       // box drawing ─
        {"a\xE2\x82\xAC"
         "b",
         {{'a', 0x1E}, {'b', 0x30}}},  // € has no code: dropped
        {"\xFF"
         "c\xC3",
         {{'c', 0x2E}}},       // stray and cut-off bytes
        {"\xE2\x98\xBA", {}},  // ☺ is a control code: not typed
    };
    for (const Case& c : cases) {
        std::vector<BiosKey> got = mapText(c.text);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

// One translator serves all the steps, because each text is judged by the press before it. Moving
// or removing a call changes what the later ones should give.
TEST(keyboardTranslator, delivers_each_key_once_whether_it_comes_as_a_key_or_as_text) {
    KeyboardTranslator keyboard;
    // A typing key: the key press gives nothing, its text gives the character.
    EXPECT_FALSE(keyboard.keyDown(key(SDLK_a), NUM_OFF));
    EXPECT_EQ(keyboard.text("a"), (std::vector<BiosKey>{{'a', 0x1E}}));
    // Alt+V: the Alt code from the key press; the layout's "v" that follows is not typed.
    EXPECT_EQ(show(keyboard.keyDown(key(SDLK_v, ALT), NUM_OFF)), "0/47");
    // Without this, one Alt+V would reach the program twice, as the menu key and as a typed "v".
    EXPECT_TRUE(keyboard.text("v").empty());
    // The keypad's 8 with NumLock on comes from the key press; the host's "8" is dropped.
    EXPECT_EQ(show(keyboard.keyDown(keypad(SDL_SCANCODE_KP_8), NUM_ON)), "56/72");
    EXPECT_TRUE(keyboard.text("8").empty());
    // Ctrl with a key that has no code gives nothing at all.
    EXPECT_FALSE(keyboard.keyDown(key(SDLK_PERIOD, CTRL), NUM_OFF));
    // The press gave nothing, just as that of "a" did, yet here the text must go too, so the
    // translator cannot decide by the empty result alone. The drop covers this one text only: the
    // é that follows has no press of its own and is typed.
    EXPECT_TRUE(keyboard.text(".").empty());
    // Text that no key press announced (an input method) is typed.
    EXPECT_EQ(keyboard.text("\xC3\xA9"), (std::vector<BiosKey>{{0x82, 0}}));
    // A repeat of a typing key types again.
    EXPECT_FALSE(keyboard.keyDown(key(SDLK_EQUALS), NUM_OFF));
    EXPECT_EQ(keyboard.text("="), (std::vector<BiosKey>{{'=', 0x0D}}));
    // The same press a second time, with no key release reported between, must let its text
    // through again.
    EXPECT_FALSE(keyboard.keyDown(key(SDLK_EQUALS), NUM_OFF));
    EXPECT_EQ(keyboard.text("="), (std::vector<BiosKey>{{'=', 0x0D}}));
}

TEST(mapText, types_every_printable_character_as_a_script_does) {
    // The window and the script parser take their codes from one table: `type` and the typed
    // text give the same keystrokes for every printable ASCII character.
    std::string all;
    // 0x20 to 0x7E, 95 characters; 0x7F is a control code and stays out. The first is a blank, so
    // the script line has two blanks after "type", and the second must count as text.
    for (char c = 0x20; c < 0x7F; ++c) all += c;
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript("type " + all + "\n", script, error)) << error;
    // Checked before commands[0] is read, and fatal for that reason.
    ASSERT_EQ(script.commands.size(), 1u);
    // Compares all 95 keystrokes in order, character and scan code alike.
    EXPECT_EQ(script.commands[0].keys, mapText(all));
    // Fixed values besides: the comparison above would also pass if both sides were wrong in the
    // same way.
    EXPECT_EQ(mapText(":\\"), (std::vector<BiosKey>{{':', 0x27}, {'\\', 0x2B}}));
}

TEST(mapKeyPress, gives_the_codes_of_the_scripts_key_names) {
    struct Case {
        const char* name;
        KeyPress press;
    } cases[] = {
        {"esc", key(SDLK_ESCAPE)},       {"enter", key(SDLK_RETURN)},   {"backspace", key(SDLK_BACKSPACE)},
        {"tab", key(SDLK_TAB)},          {"up", key(SDLK_UP)},          {"pgdn", key(SDLK_PAGEDOWN)},
        {"del", key(SDLK_DELETE)},       {"f1", key(SDLK_F1)},          {"f12", key(SDLK_F12)},
        {"alt+v", key(SDLK_v, ALT)},     {"alt+0", key(SDLK_0, ALT)},   {"alt+]", key(SDLK_RIGHTBRACKET, ALT)},
        {"alt+-", key(SDLK_MINUS, ALT)}, {"ctrl+c", key(SDLK_c, CTRL)}, {"ctrl+\\", key(SDLK_BACKSLASH, CTRL)},
    };
    for (const Case& c : cases) {
        host::Keystroke fromScript;
        // Fatal, so that a name the parser does not know is reported as such and an unfilled
        // keystroke is never compared.
        ASSERT_TRUE(host::keyFromName(c.name, fromScript)) << c.name;
        // The script's keystroke always counts as present in show(), so a press that maps to
        // nothing fails here as "nothing" against a pair of numbers.
        EXPECT_EQ(show(mapKeyPress(c.press, NUM_OFF)), show(fromScript)) << c.name;
    }
}
