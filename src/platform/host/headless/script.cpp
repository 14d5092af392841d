#include "platform/host/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/pc/fonts.h"

namespace host {

namespace {

struct NamedKey {
    const char* name;
    uint8_t character;
    uint8_t scan;
};

constexpr NamedKey NAMED_KEYS[] = {
    {"esc", 27, 0x01},   {"enter", 13, 0x1C}, {"backspace", 8, 0x0E}, {"tab", 9, 0x0F},   {"space", 32, 0x39},
    {"up", 0, 0x48},     {"down", 0, 0x50},   {"left", 0, 0x4B},      {"right", 0, 0x4D}, {"home", 0, 0x47},
    {"end", 0, 0x4F},    {"pgup", 0, 0x49},   {"pgdn", 0, 0x51},      {"ins", 0, 0x52},   {"del", 0, 0x53},
    {"f1", 0, 0x3B},     {"f2", 0, 0x3C},     {"f3", 0, 0x3D},        {"f4", 0, 0x3E},    {"f5", 0, 0x3F},
    {"f6", 0, 0x40},     {"f7", 0, 0x41},     {"f8", 0, 0x42},        {"f9", 0, 0x43},    {"f10", 0, 0x44},
    {"f11", 0, 0x85},    {"f12", 0, 0x86},
};

// Scan codes of the letter keys, a to z.
constexpr uint8_t LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The scan code a plain printable character arrives with (0 where it does not matter).
uint8_t scanOfCharacter(uint8_t c) {
    if (c >= 'a' && c <= 'z') return LETTER_SCAN[c - 'a'];
    if (c >= 'A' && c <= 'Z') return LETTER_SCAN[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
    if (c == '0') return 0x0B;
    if (c == ' ') return 0x39;
    return 0;
}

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

// Decodes one UTF-8 sequence; false on malformed input.
bool nextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
    cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

bool charactersToKeys(std::string_view text, std::vector<Keystroke>& keys) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        if (!nextCodePoint(text, i, cp)) return false;
        uint8_t c = 0;
        if (!unicodeToCp437(cp, c)) return false;
        keys.push_back({c, scanOfCharacter(c)});
    }
    return true;
}

}  // namespace

bool unicodeToCp437(char32_t code, uint8_t& character) {
    if (code >= 0x20 && code < 0x7F) {
        character = static_cast<uint8_t>(code);
        return true;
    }
    for (int c = 1; c < 256; ++c) {
        if (pc::cp437ToUnicode(static_cast<uint8_t>(c)) == code) {
            character = static_cast<uint8_t>(c);
            return true;
        }
    }
    return false;
}

bool keyFromName(std::string_view name, Keystroke& key) {
    std::string n = lower(name);
    for (const auto& k : NAMED_KEYS) {
        if (n == k.name) {
            key = {k.character, k.scan};
            return true;
        }
    }
    if (n.size() == 5 && (n.rfind("alt+", 0) == 0 || n.rfind("alt-", 0) == 0)) {
        char c = n[4];
        if (c >= 'a' && c <= 'z') return key = {0, LETTER_SCAN[c - 'a']}, true;
        // Alt-1 ... Alt-9 are 78h ... 80h, Alt-0 81h.
        if (c >= '1' && c <= '9') return key = {0, static_cast<uint8_t>(0x78 + (c - '1'))}, true;
        if (c == '0') return key = {0, 0x81}, true;
        if (c == ']') return key = {0, 0x1B}, true;
        if (c == '[') return key = {0, 0x1A}, true;
        if (c == '-') return key = {0, 0x82}, true;
        if (c == '=') return key = {0, 0x83}, true;
    }
    if (n.size() == 6 && (n.rfind("ctrl+", 0) == 0 || n.rfind("ctrl-", 0) == 0) && n[5] >= 'a' && n[5] <= 'z')
        return key = {static_cast<uint8_t>(n[5] - 'a' + 1), LETTER_SCAN[n[5] - 'a']}, true;
    // One printable character (any code page 437 character, written in UTF-8).
    std::vector<Keystroke> one;
    if (charactersToKeys(name, one) && one.size() == 1) {
        key = one[0];
        return true;
    }
    return false;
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
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        auto w = words(line);
        std::string verb = lower(w[0]);
        ScriptCommand cmd;
        cmd.line = lineNumber;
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
            rest.remove_prefix(4);
            if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            if (rest.empty()) return fail("'type' needs text");
            if (!charactersToKeys(rest, cmd.keys)) return fail("'type' text has a character outside code page 437");
        } else if (verb == "code") {
            if (w.size() != 2) return fail("'code' takes N or N:S");
            std::string_view arg = w[1];
            size_t colon = arg.find(':');
            int c = 0, s = 0;
            if (!parseInt(arg.substr(0, colon), 0, 255, c)) return fail("bad character code '" + std::string(arg) + "'");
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
            if (w.size() != 2 || !parseInt(w[1], 0, 1'000'000, cmd.frames)) return fail("'wait' takes a number of frames");
            cmd.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "snap" || verb == "dump") {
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
