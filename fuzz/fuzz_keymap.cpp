// The window's keyboard mapping (no SDL library needed: the functions only use SDL's key codes):
// whatever key presses and typed text arrive, the keystrokes are BIOS keys: an extended key has
// character 0 and a scan code, a typed character is the code page 437 character of what was
// typed, and no typed text gives more keystrokes than it has characters.
// Input: records of 7 bytes: kind (even: key press, odd: text), key code (4 bytes, little
// endian; text: bytes of text instead), scan code, modifier low bits; NumLock from the kind.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/host/keyboard.h"
#include "platform/host/window/keymap.h"
#include "platform/pc/fonts.h"

using fuzz_support::fail;
using namespace host::window;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyboardTranslator translator;
    for (size_t at = 0; at + 7 <= size; at += 7) {
        const uint8_t* r = data + at;
        const bool numLock = r[0] & 2;
        if (r[0] & 1) {
            const std::string text(reinterpret_cast<const char*>(r + 1), 6);
            size_t characters = 0;
            for (unsigned char ch : text)
                if ((ch & 0xC0) != 0x80) ++characters;
            for (const auto& keys : {mapText(text), translator.text(text)}) {
                if (keys.size() > characters) fail("more keystrokes than typed characters");
                for (const BiosKey& k : keys)
                    if (k.character < 0x20 || k.character == 0x7F) fail("typed text gave a control key");
            }
        } else {
            KeyPress press;
            uint32_t key;
            std::memcpy(&key, r + 1, 4);
            press.key = static_cast<SDL_Keycode>(key % 4 == 0 ? key : key & 0x400001FF);
            press.scancode = static_cast<SDL_Scancode>(r[5] % SDL_NUM_SCANCODES);
            press.mod = static_cast<uint16_t>(r[6] | (r[0] & 0xF0) << 4);
            for (const auto& k : {mapKeyPress(press, numLock), translator.keyDown(press, numLock)})
                // Ctrl-Break alone is the empty key 0000h.
                if (k && k->character == 0 && k->scan == 0 &&
                    !((press.key == SDLK_PAUSE || press.key == SDLK_CANCEL) && (press.mod & KMOD_CTRL)))
                    fail("a keystroke with neither character nor scan code");
        }
        char32_t code = static_cast<char32_t>(r[1] | r[2] << 8 | (r[3] & 0x1F) << 16);
        if (auto c = host::cp437FromUnicode(code)) {
            // Greek beta is typed as the sharp s that shares its glyph.
            if (pc::cp437ToUnicode(*c) != code && code != U'\u03B2')
                fail("cp437FromUnicode does not invert the code page table");
            // The glyphs of the control codes (☺ for 01h) map back to them; typed text leaves
            // them out.
            for (const auto& k : host::window::mapText(std::string(reinterpret_cast<const char*>(r), 4)))
                if (k.character < 0x20 || k.character == 0x7F) fail("typed text gave a control character");
        }
        const uint8_t scan = host::scanOfCharacter(r[4]);
        if (scan != 0 && r[4] >= 0x80) fail("a scan code for a character beyond ASCII");
    }
    return 0;
}
