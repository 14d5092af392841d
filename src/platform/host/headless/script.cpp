/*
 * Turns the text of a headless script into a list of commands, one for each line that is neither
 * blank nor a comment. parseScript cuts the text into lines, picks the command by a line's first
 * word and checks its arguments, so numbers in a stored command are within range. Key names, typed
 * text and raw codes all become BIOS keystrokes in a Keys command, the first two by way of the
 * shared keyboard tables. The first bad line ends the parse with a message, and the commands of
 * earlier lines stay in the script.
 */
#include "platform/host/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/host/user_input.h"

namespace host {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The words are views into s, not copies, so the text behind s must outlive them.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Takes decimal or 0x hexadecimal: "27" and "0x1B" both give 27. The whole string must be digits,
// so "12a", "+5" and a bare "0x" fail, and a number too big for int fails through ec. An
// out-of-range number is still written to value, so callers must use value only after true.
bool parseInt(std::string_view s, int lo, int hi, int& value) {
    if (s.empty()) return false;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && ptr == s.data() + s.size() && value >= lo && value <= hi;
}

// Decodes UTF-8 one character at a time: "A" gives {41h, 1Eh}, while "é" gives {82h, 0}, as no US
// key types it. False means malformed UTF-8 or a character the code page lacks; keys then holds
// the characters before it.
bool charactersToKeys(std::string_view text, std::vector<Keystroke>& keys) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        if (!nextCodePoint(text, i, cp)) return false;
        auto c = cp437FromUnicode(cp);
        if (!c) return false;
        keys.push_back(keyOfCharacter(*c));
    }
    return true;
}

}  // namespace

// The one-argument overload from keyboard.h does the lookup; the qualified call reaches it by its
// argument count. An unknown name leaves key as it was.
bool keyFromName(std::string_view name, Keystroke& key) {
    auto found = host::keyFromName(name);
    if (found) key = *found;
    return found.has_value();
}

bool parseScript(std::string_view text, Script& script, std::string& error) {
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = trim(raw);
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        // The limit counts the line with its outer blanks but without the line end, and it holds
        // for comment lines too.
        if (raw.size() > MAX_LINE_BYTES)
            return fail("the line is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        // The line is not empty after trimming, so there is at least one word and w[0] exists.
        auto w = words(line);
        std::string verb = lower(w[0]);
        // A new command has kind Keys, which is why key, type and code below set no kind.
        ScriptCommand cmd;
        cmd.line = lineNumber;
        cmd.text = std::string(line);
        if (verb == "key") {
            if (w.size() < 2) return fail("'key' needs at least one key name");
            for (size_t i = 1; i < w.size(); ++i) {
                Keystroke k;
                if (!keyFromName(w[i], k)) return fail("unknown key '" + std::string(w[i]) + "'");
                cmd.keys.push_back(k);
            }
        } else if (verb == "type") {
            // The rest of the line after one blank, exactly as written.
            std::string_view rest = raw;
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
            // Skips the four letters of the verb, then a single blank. It works on raw because
            // trim would drop trailing blanks that are to be typed: "type  a " types a blank, an a
            // and a blank.
            rest.remove_prefix(4);
            if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            if (rest.empty()) return fail("'type' needs text");
            if (!charactersToKeys(rest, cmd.keys)) return fail("'type' text has a character outside code page 437");
        } else if (verb == "code") {
            if (w.size() != 2) return fail("'code' takes N or N:S");
            std::string_view arg = w[1];
            // Without a colon, substr(0, npos) is the whole argument and the scan code stays 0.
            // "27:1" gives character 27 with scan code 1; "27:" fails on its empty second half.
            size_t colon = arg.find(':');
            int c = 0, s = 0;
            if (!parseInt(arg.substr(0, colon), 0, 255, c))
                return fail("bad character code '" + std::string(arg) + "'");
            if (colon != std::string_view::npos && !parseInt(arg.substr(colon + 1), 0, 255, s))
                return fail("bad scan code in '" + std::string(arg) + "'");
            cmd.keys.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(s)});
        } else if (verb == "move" || verb == "click") {
            if (w.size() != 3 || !parseInt(w[1], 0, 639, cmd.x) || !parseInt(w[2], 0, 479, cmd.y))
                return fail("'" + verb + "' takes X Y within 0-639 and 0-479");
            cmd.kind = verb == "move" ? ScriptCommand::Kind::Move : ScriptCommand::Kind::Click;
        } else if (verb == "press" || verb == "release") {
            if (w.size() != 1) return fail("'" + verb + "' takes no arguments");
            cmd.kind = verb == "press" ? ScriptCommand::Kind::Press : ScriptCommand::Kind::Release;
        } else if (verb == "wait") {
            if (w.size() != 2 || !parseInt(w[1], 0, 1'000'000, cmd.frames))
                return fail("'wait' takes a number of frames");
            cmd.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "snap" || verb == "dump") {
            // The line was split at blanks, so a file name cannot contain one.
            if (w.size() != 2) return fail("'" + verb + "' takes one file name");
            cmd.kind = verb == "snap" ? ScriptCommand::Kind::Snap : ScriptCommand::Kind::Dump;
            cmd.path = std::string(w[1]);
        } else {
            return fail("unknown command '" + std::string(w[0]) + "'");
        }
        script.commands.push_back(std::move(cmd));
        if (end == text.size()) break;
    }
    return true;
}

}  // namespace host
