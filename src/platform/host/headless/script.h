// The headless runner's script language: one command a line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/keyboard.h"

namespace host {

using Keystroke = BiosKey;

struct ScriptCommand {
    enum class Kind { Keys, Move, Press, Release, Click, Wait, Snap, Dump };
    Kind kind = Kind::Keys;
    int line = 0;                 // 1-based line number in the script
    std::string text;             // the line as written, blanks around it left out (for messages)
    std::vector<Keystroke> keys;  // Keys: key, type and code
    int x = 0, y = 0;             // Move, Click
    int frames = 0;               // Wait
    std::string path;             // Snap, Dump
};

struct Script {
    std::vector<ScriptCommand> commands;
    std::string file;  // where it was read from, for messages ("script.txt:12: ...")
};

// Parses the whole script; on a malformed line (or one longer than MAX_LINE_BYTES) returns
// false with a message naming the line.
bool parseScript(std::string_view text, Script& script, std::string& error);

// One key name of the `key` command (esc, f1, alt+v, ctrl+c, a single character ...).
bool keyFromName(std::string_view name, Keystroke& key);

}  // namespace host
