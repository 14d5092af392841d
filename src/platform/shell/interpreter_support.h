// Small helpers the interpreter's files share: splitting a line, the keys it knows, DOS's
// messages that only the interpreter gives, the checks of a typed date and time, the names a
// COPY or REN makes and finds.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/drive_backend.h"
#include "platform/dos/names.h"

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

// Whether an entry with these attributes shows under a search attribute mask.
inline bool shownUnder(const DirEntry& e, uint8_t mask) {
    uint8_t special = e.attribute() & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY);
    return (special & ~mask) == 0;
}

// COPY's and REN's renaming template: every '?' of the target form takes the source's character.
inline std::string applyTemplate(std::string_view templateName, std::string_view sourceDosName) {
    std::string t = searchForm(templateName);
    std::string s = entryForm(sourceDosName);
    for (size_t i = 0; i < 11; ++i)
        if (t[i] == '?') t[i] = s[i];
    std::string base = t.substr(0, 8), ext = t.substr(8);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

// A directory's entries looked up by the name a DOS name names (the DOS name first, then the host
// name in any case); the files copied in are added as they are made.
class TargetNames {
public:
    explicit TargetNames(const std::vector<DirEntry>& entries) : entries_(entries.begin(), entries.end()) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            byDosName_.emplace(entries_[i].dosName, i);
            byHostName_.emplace(upperCase(entries_[i].hostName), i);
        }
    }
    const DirEntry* named(std::string_view name) const {
        std::string upper = upperCase(name);
        if (auto it = byDosName_.find(upper); it != byDosName_.end()) return &entries_[it->second];
        if (auto it = byHostName_.find(upper); it != byHostName_.end()) return &entries_[it->second];
        return nullptr;
    }
    void add(const std::string& hostName) {
        DirEntry e;
        e.hostName = hostName;
        e.dosName = upperCase(hostName);
        entries_.push_back(e);
        byDosName_.emplace(e.dosName, entries_.size() - 1);
        byHostName_.emplace(e.dosName, entries_.size() - 1);
    }

private:
    std::deque<DirEntry> entries_;
    std::unordered_map<std::string, size_t> byDosName_, byHostName_;  // the first entry of each name
};

// "1 file(s) copied" as COPY counts.
std::string fileCountLine(int n);

// "12-31-93", "1/2/1994", "3.4.95": month, day and year (80-99 as 19xx, 00-79 as 20xx) of a real date.
bool validDate(std::string_view typed);
// "13:45", "1:02:03.45p": a real time of day.
bool validTime(std::string_view typed);

}  // namespace dos::shell
