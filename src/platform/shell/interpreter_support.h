// Small helpers the interpreter's files share: splitting a line, the keys it knows, DOS's
// messages that only the interpreter gives, the checks of a typed date and time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos::shell {

constexpr std::string_view BAD_COMMAND = "Bad command or file name";
constexpr std::string_view PATH_NOT_FOUND = "Path not found";
constexpr std::string_view FILE_NOT_FOUND = "File not found";
constexpr std::string_view CLOCK_KEPT = "The clock of this PC follows the host's clock; it stays as it is";

// Scan codes of the keys the prompt's line editing takes.
constexpr uint8_t SCAN_F1 = 0x3B, SCAN_F3 = 0x3D, SCAN_F6 = 0x40;
constexpr uint8_t SCAN_UP = 0x48, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_DOWN = 0x50;

// Ctrl-C (character 03h) or Ctrl-Break (the BIOS's 0000h).
inline bool isBreakKey(uint16_t key) { return (key & 0xFF) == 3 || key == 0; }

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

inline bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "/W", "/v": a switch (one slash and one letter or digit); anything longer is a path.
inline bool isSwitch(const std::string& token) {
    return token.size() == 2 && token[0] == '/' && isAlphanumeric(token[1]);
}

inline std::vector<std::string> splitArguments(std::string_view rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isBlank(rest[i])) ++i;
        size_t start = i;
        while (i < rest.size() && !isBlank(rest[i])) ++i;
        if (i > start) out.emplace_back(rest.substr(start, i - start));
    }
    return out;
}

// "12-31-93", "1/2/1994", "3.4.95": month, day and year (80-99 as 19xx, 00-79 as 20xx) of a real date.
bool validDate(std::string_view typed);
// "13:45", "1:02:03.45p": a real time of day.
bool validTime(std::string_view typed);

}  // namespace dos::shell
