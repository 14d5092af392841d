// DOS file names over host names: the 8.3 form, short aliases for host names that do not
// fit it, the 11-character search form of find first, and directory listings as DOS sees them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Attribute bits of a directory entry.
constexpr uint8_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint8_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint8_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint8_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint8_t ATTRIBUTE_ARCHIVE = 0x20;

// One entry of a host directory as DOS shows it.
struct DirEntry {
    std::string hostName;  // the name on the host
    std::string dosName;   // 8.3 with the dot, upper case: "SCREEN.VID", "LONGNA~1.TXT"
    bool directory = false;
    bool hidden = false;    // host dot-files
    bool readOnly = false;  // no write permission bit at all
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
    uint8_t attribute() const;
};

// True when the entry is known to DOS only by a NAME~N.EXT alias: its host name differs from
// its DOS name other than by case. COPY and EXPAND never replace such a file, since the name
// typed for it is not its own and may stand for another host file on the next listing.
bool reachedThroughAlias(const DirEntry& entry);

// ASCII upper case; bytes 128-255 are left alone.
std::string upperCase(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// A character DOS accepts in a file name (letters, digits and the few punctuation marks).
bool isDosNameCharacter(unsigned char c);
// The name, upper-cased, is a valid 8.3 name: 1-8 characters, optionally a dot and 1-3 more.
bool fits83(std::string_view name);
// A name typed for a new file made valid the way DOS does it: upper case, base cut to 8 and
// extension to 3 characters. Empty when it holds a character DOS refuses.
std::string newDosName(std::string_view typed);

// "README.TXT" -> "README  TXT" (11 characters); "*.*" -> "???????????".
std::string searchForm(std::string_view pattern);
// The 11-character form of a DOS name in a directory ("." and ".." included).
std::string entryForm(std::string_view dosName);
bool matchesSearch(std::string_view searchForm11, std::string_view dosName);
bool hasWildcards(std::string_view name);

// Gives a directory's entries (host names and kinds filled in) their DOS names and puts them in
// the order of those.
void nameEntries(std::vector<DirEntry>& entries);

// The DOS names for a sorted list of host names: names that fit 8.3 keep their name in upper case
// (the first in sorted order wins a clash), the others get NAME~N.EXT, N counted up from 1.
std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames);

}  // namespace dos
