// The page's keyboard: browser key presses as the BIOS keystrokes of the PC's keyboard, through
// the keyboard table every front end shares.
#include <gtest/gtest.h>

#include "platform/host/web/dom_keys.h"

namespace {

using host::BiosKey;
using host::web::DomKeyPress;
using host::web::leftToBrowser;
using host::web::mapDomKey;

// Each row feeds one browser press through mapDomKey and states the whole keystroke. A key without
// a character has character 0 and is told by its scan code alone: Alt+1 is 0x78 and Alt+0, the
// tenth of the row, is 0x78 + 9 = 0x81. A typed character takes the scan code of the US key that
// bears it, not of the key pressed: "@" typed on KeyQ gives 0x03, the scan code of the US 2 key.
TEST(mapDomKey, gives_the_pc_keyboards_codes) {
    struct Case {
        const char* what;
        // Filled by position: the physical key's code, the text or name the layout gives it, then
        // Shift, Ctrl and Alt. Rows leave out trailing flags that are not held, so {"KeyC", "c",
        // false, true} is Ctrl+C.
        DomKeyPress press;
        // Given apart from the press, because it decides what a keypad key means: Numpad8 is '8'
        // with it on and Up with it off, and Shift turns that around. With Ctrl held it makes no
        // difference: both keypad 9 rows expect 0x84.
        bool numLock;
        // Empty means that the press gives no keystroke at all. That differs from BiosKey{0,
        // scan}, which is a real keystroke without a character.
        std::optional<BiosKey> want;
    } cases[] = {
        {"letter", {"KeyA", "a"}, false, BiosKey{'a', 0x1E}},
        {"shifted letter", {"KeyA", "A", true}, false, BiosKey{'A', 0x1E}},
        {"Alt+V opens VIEW", {"KeyV", "v", false, false, true}, false, BiosKey{0, 0x2F}},
        {"Alt+1", {"Digit1", "1", false, false, true}, false, BiosKey{0, 0x78}},
        {"Alt+0", {"Digit0", "0", false, false, true}, false, BiosKey{0, 0x81}},
        {"Ctrl+C", {"KeyC", "c", false, true}, false, BiosKey{3, 0x2E}},
        {"AltGr as Ctrl+Alt types the layout's character", {"KeyQ", "@", false, true, true}, false, BiosKey{'@', 0x03}},
        {"Enter", {"Enter", "Enter"}, false, BiosKey{13, 0x1C}},
        {"Escape", {"Escape", "Escape"}, false, BiosKey{27, 0x01}},
        {"Backspace", {"Backspace", "Backspace"}, false, BiosKey{8, 0x0E}},
        {"Tab", {"Tab", "Tab"}, false, BiosKey{9, 0x0F}},
        {"Shift+Tab", {"Tab", "Tab", true}, false, BiosKey{0, 0x0F}},
        {"arrow", {"ArrowDown", "ArrowDown"}, false, BiosKey{0, 0x50}},
        {"Ctrl+Left", {"ArrowLeft", "ArrowLeft", false, true}, false, BiosKey{0, 0x73}},
        {"keypad 8 without NumLock is Up", {"Numpad8", "ArrowUp"}, false, BiosKey{0, 0x48}},
        {"keypad 8 with NumLock is a digit", {"Numpad8", "8"}, true, BiosKey{'8', 0x48}},
        {"Shift inverts NumLock", {"Numpad8", "ArrowUp", true}, true, BiosKey{0, 0x48}},
        {"keypad 5 without NumLock gives nothing", {"Numpad5", "Clear"}, false, std::nullopt},
        {"F1", {"F1", "F1"}, false, BiosKey{0, 0x3B}},
        {"Shift+F1", {"F1", "F1", true}, false, BiosKey{0, 0x54}},
        {"Alt+F10", {"F10", "F10", false, false, true}, false, BiosKey{0, 0x71}},
        {"F12", {"F12", "F12"}, false, BiosKey{0, 0x86}},
        {"code page 437 character", {"Quote", "\xC3\xA9"}, false, BiosKey{0x82, 0}},
        {"character outside code page 437", {"KeyE", "\xE2\x82\xAC"}, false, std::nullopt},
        {"named key without a code", {"PrintScreen", "PrintScreen"}, false, std::nullopt},
        {"a modifier alone", {"ShiftLeft", "Shift", true}, false, std::nullopt},
        {"Ctrl+Enter", {"Enter", "Enter", false, true}, false, BiosKey{10, 0x1C}},
        {"Alt+keypad Enter has its own code", {"NumpadEnter", "Enter", false, false, true}, false, BiosKey{0, 0xA6}},
        {"Ctrl+Backspace", {"Backspace", "Backspace", false, true}, false, BiosKey{127, 0x0E}},
        {"Alt+Tab", {"Tab", "Tab", false, false, true}, false, BiosKey{0, 0xA5}},
        {"Ctrl+Space", {"Space", " ", false, true}, false, BiosKey{' ', 0x39}},
        {"Shift+Space types a blank", {"Space", " ", true}, false, BiosKey{' ', 0x39}},
        {"Alt+PageDown", {"PageDown", "PageDown", false, false, true}, false, BiosKey{0, 0xA1}},
        {"Ctrl+keypad 9 without NumLock is Ctrl+PgUp", {"Numpad9", "PageUp", false, true}, false, BiosKey{0, 0x84}},
        {"Ctrl+keypad 9 with NumLock too", {"Numpad9", "9", false, true}, true, BiosKey{0, 0x84}},
        {"keypad . with NumLock", {"NumpadDecimal", "."}, true, BiosKey{'.', 0x53}},
        {"Alt with a keypad digit gives nothing", {"Numpad1", "1", false, false, true}, true, std::nullopt},
        {"keypad /", {"NumpadDivide", "/"}, false, BiosKey{'/', 0x35}},
        {"Ctrl+keypad *", {"NumpadMultiply", "*", false, true}, false, BiosKey{0, 0x96}},
        {"Ctrl+F12", {"F12", "F12", false, true}, false, BiosKey{0, 0x8A}},
        {"F13 is no PC key", {"F13", "F13"}, false, std::nullopt},
        {"Alt+punctuation", {"Slash", "/", false, false, true}, false, BiosKey{0, 0x35}},
        {"Ctrl+[", {"BracketLeft", "[", false, true}, false, BiosKey{0x1B, 0x1A}},
        {"Ctrl with a key that has no control code", {"Period", ".", false, true}, false, std::nullopt},
        {"the layout's character comes with its US key's scan code", {"KeyZ", "y"}, false, BiosKey{'y', 0x15}},
        {"a glyph of a control code is not typed", {"KeyS", "\xE2\x98\xBA"}, false, std::nullopt},
        {"two characters at once are not one key", {"KeyA", "ab"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, which would otherwise show only the loop's
        // expressions.
        SCOPED_TRACE(c.what);
        const std::optional<BiosKey> got = mapDomKey(c.press, c.numLock);
        // This must be fatal and come before the fields are read: if only one side held a value,
        // the comparison below would read an empty optional. A mismatch here ends the test, so
        // later rows are not tried.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // Both sides are empty or both are filled by now, so testing one is enough.
        if (got) {
            EXPECT_EQ(got->character, c.want->character);
            EXPECT_EQ(got->scan, c.want->scan);
        }
    }
}

// The browser keeps its own keys; every key the program reads still reaches it.
TEST(leftToBrowser, the_browsers_keys_and_no_key_of_the_program) {
    struct Case {
        const char* what;
        DomKeyPress press;
        // The system key is passed beside the press. Its one row uses a plain "c", which without
        // that key would be an ordinary letter.
        bool meta;
        // True means the browser keeps the press; false means the program must get it.
        bool browsers;
    } cases[] = {
        {"F5 reloads", {"F5", "F5"}, false, true},
        {"Ctrl+R reloads", {"KeyR", "r", false, true}, false, true},
        {"Ctrl+Shift+R reloads", {"KeyR", "R", true, true}, false, true},
        {"Ctrl+L goes to the address bar", {"KeyL", "l", false, true}, false, true},
        {"F11 is full screen", {"F11", "F11"}, false, true},
        {"F12 opens the developer tools", {"F12", "F12"}, false, true},
        {"Ctrl+Shift+I opens them too", {"KeyI", "I", true, true}, false, true},
        {"Ctrl+Plus zooms", {"Equal", "=", false, true}, false, true},
        {"Ctrl+Tab changes tabs", {"Tab", "Tab", false, true}, false, true},
        {"the system key with anything", {"KeyC", "c"}, true, true},
        {"F1 is the program's", {"F1", "F1"}, false, false},
        {"F3 is the program's", {"F3", "F3"}, false, false},
        {"Shift+F5 is a PC key", {"F5", "F5", true}, false, false},
        {"Alt+F5 is a PC key", {"F5", "F5", false, false, true}, false, false},
        {"Alt+R is a menu key", {"KeyR", "r", false, false, true}, false, false},
        {"Ctrl+C breaks in the shell", {"KeyC", "c", false, true}, false, false},
        {"Ctrl+I is a tab", {"KeyI", "i", false, true}, false, false},
        {"Esc", {"Escape", "Escape"}, false, false},
        {"Enter", {"Enter", "Enter"}, false, false},
        {"a letter", {"KeyR", "r"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failure here does not stop the loop, so one run reports every row that is wrong.
        EXPECT_EQ(leftToBrowser(c.press, c.meta), c.browsers);
    }
}

}  // namespace
