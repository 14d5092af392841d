// The headless runner's script language: one command a line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Keystroke {
    uint8_t character = 0;
    uint8_t scan = 0;
};

struct ScriptCommand {
    enum class Kind { Keys, Move, Press, Release, Click, Wait, Snap, Dump };
    Kind kind = Kind::Keys;
    int line = 0;                  // 1-based line number in the script
    std::vector<Keystroke> keys;   // Keys: key, type and code
    int x = 0, y = 0;              // Move, Click
    int frames = 0;                // Wait
    std::string path;              // Snap, Dump
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// Parses the whole script; on a malformed line returns false with a message naming the line.
bool parseScript(std::string_view text, Script& script, std::string& error);

// One key name of the `key` command (esc, f1, alt+v, ctrl+c, a single character ...).
bool keyFromName(std::string_view name, Keystroke& key);

// A Unicode code point as its code page 437 character; false when the code page has none.
bool unicodeToCp437(char32_t code, uint8_t& character);

}  // namespace host
