// 8.3 names, aliases, the search form of find first and DOS views of host directories.
#include "platform/dos/names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace dos {

// A directory without write permission does not get the read-only bit; only files do. A hidden,
// read-only file gives 20h + 02h + 01h = 23h.
uint8_t DirEntry::attribute() const {
    uint8_t a = directory ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_ARCHIVE;
    if (hidden) a |= ATTRIBUTE_HIDDEN;
    if (readOnly && !directory) a |= ATTRIBUTE_READ_ONLY;
    return a;
}

// Plain range arithmetic instead of toupper, so the result does not depend on the host's locale.
static char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperChar(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

bool reachedThroughAlias(const DirEntry& entry) { return !equalsIgnoreCase(entry.hostName, entry.dosName); }

// Dot, blank, '*' and '?' are not in the list; fits83 and newDosName rely on this to refuse second
// dots and wildcards.
bool isDosNameCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view PUNCTUATION = "!#$%&'()-@^_`{}~";
    return PUNCTUATION.find(static_cast<char>(c)) != std::string_view::npos;
}

static bool allDosCharacters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isDosNameCharacter(static_cast<unsigned char>(c)); });
}

// The split is at the first dot, so in "A.B.C" the extension is "B.C" and its dot is refused.
// "README." fails on its empty extension and ".RC" on its empty base.
bool fits83(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || !allDosCharacters(base)) return false;
    if (dot == std::string_view::npos) return true;
    return !ext.empty() && ext.size() <= 3 && allDosCharacters(ext);
}

std::string newDosName(std::string_view typed) {
    size_t dot = typed.find('.');
    std::string_view base = typed.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : typed.substr(dot + 1);
    // The whole parts are checked before they are cut, so a bad character beyond the eighth still
    // refuses the name. An empty extension is accepted, and "README." becomes "README".
    if (base.empty() || !allDosCharacters(base) || !allDosCharacters(ext)) return {};
    std::string name = upperCase(base.substr(0, 8));
    if (!ext.empty()) name += "." + upperCase(ext.substr(0, 3));
    return name;
}

static void appendSearchPart(std::string& out, std::string_view part, size_t width) {
    size_t start = out.size();
    for (char c : part) {
        if (out.size() - start == width) break;
        if (c == '*') {
            while (out.size() - start < width) out += '?';
            break;
        }
        out += upperChar(c);
    }
    while (out.size() - start < width) out += ' ';
}

// A pattern without a dot gets a blank extension, so "*" finds only names that have none, while
// "*.*" finds all.
std::string searchForm(std::string_view pattern) {
    if (pattern.empty()) pattern = "*.*";
    // Split at their first dot, these two would lose it and no longer equal what entryForm makes
    // of them.
    if (pattern == "." || pattern == "..") return entryForm(pattern);
    size_t dot = pattern.find('.');
    std::string out;
    appendSearchPart(out, pattern.substr(0, dot), 8);
    appendSearchPart(out, dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1), 3);
    return out;
}

std::string entryForm(std::string_view dosName) {
    if (dosName == "." || dosName == "..") return std::string(dosName) + std::string(11 - dosName.size(), ' ');
    size_t dot = dosName.find('.');
    std::string base(dosName.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string{} : std::string(dosName.substr(dot + 1));
    base.resize(8, ' ');
    ext.resize(3, ' ');
    return upperCase(base + ext);
}

// A '?' also matches the padding blanks, so "A*.TXT" finds "A.TXT". The form must already be in
// upper case, since only the name is converted here.
bool matchesSearch(std::string_view form, std::string_view dosName) {
    std::string name = entryForm(dosName);
    if (form.size() != 11 || name.size() != 11) return false;
    for (size_t i = 0; i < 11; ++i)
        if (form[i] != '?' && form[i] != name[i]) return false;
    return true;
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The valid characters of part in upper case; others become '_', blanks and UTF-8
// continuation bytes are dropped.
static std::string aliasPart(std::string_view part, size_t width) {
    std::string out;
    for (char ch : part) {
        auto c = static_cast<unsigned char>(ch);
        if (out.size() == width) break;
        // Dropping continuation bytes leaves one '_' for each UTF-8 character, from its lead byte.
        // Dots go too, so "my.long" becomes "MYLONG".
        if (c == ' ' || c == '.' || (c >= 0x80 && c < 0xC0)) continue;
        out += isDosNameCharacter(c) ? upperChar(ch) : '_';
    }
    return out;
}

// Aliases NAME~N.EXT in one pass over a directory: for each base and extension the next N to
// try is kept, so that every alias costs a few tries however many names share a prefix. An N is
// skipped only while its alias is taken, and taken aliases stay taken, so each name still gets
// the smallest free N.
class AliasMaker {
public:
    // The set is held by reference and must outlive the maker. Names that keep their own 8.3 form
    // have to be in it before the first make, or an alias could take one of them.
    explicit AliasMaker(std::unordered_set<std::string>& used) : used_(used) {}

    // Here the last dot starts the extension, unlike in fits83: "my.long.html" becomes
    // "MYLONG~1.HTM".
    std::string make(std::string_view hostName) {
        // Without this, ".profile" would have an empty base and "PRO" as its extension; now it
        // gives "PROFIL~1".
        std::string_view name = hostName;
        while (!name.empty() && name.front() == '.') name.remove_prefix(1);
        size_t dot = name.rfind('.');
        std::string base = aliasPart(name.substr(0, dot), 8);
        std::string ext = dot == std::string_view::npos ? std::string{} : aliasPart(name.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        // A new key starts at 0, and the loop raises it before use, so the first try is ~1. The
        // reference writes the last N back into the map. aliasPart removes dots, so the joined key
        // is unambiguous.
        int& n = next_[base + '.' + ext];
        for (++n;; ++n) {
            std::string tail = "~" + std::to_string(n);
            // The base gives way to the tail: ~1 leaves six of its characters, ~10 five.
            std::string candidate = base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) candidate += "." + ext;
            // The insert both tests and reserves the name. Bases with separate counters can still
            // meet after the cut: "LONGNAME" and "LONGNAMX" both try "LONGNA~1", and the second
            // moves on to ~2.
            if (used_.insert(candidate).second) return candidate;
        }
    }

private:
    std::unordered_set<std::string>& used_;
    std::unordered_map<std::string, int> next_;  // base "." ext -> the last N given
};

// Two passes, so that names which fit 8.3 are reserved before an alias is made. An empty result
// marks a host name still waiting for one. "README" sorts before "readme", so it keeps its name
// and the other becomes "README~1".
std::vector<std::string> assignDosNames(const std::vector<std::string>& sortedHostNames) {
    std::vector<std::string> names(sortedHostNames.size());
    std::unordered_set<std::string> used;
    used.reserve(sortedHostNames.size() * 2);
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        const std::string& host = sortedHostNames[i];
        if (!fits83(host)) continue;
        std::string upper = upperCase(host);
        if (used.insert(upper).second) names[i] = upper;
    }
    AliasMaker aliases(used);
    for (size_t i = 0; i < sortedHostNames.size(); ++i)
        if (names[i].empty()) names[i] = aliases.make(sortedHostNames[i]);
    return names;
}

// Sorting by host name first makes the aliases independent of the order in which the entries
// arrive. The entries must not move between collecting the host names and storing the results,
// because the two lists are matched by index; only then are they sorted again.
void nameEntries(std::vector<DirEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.hostName < b.hostName; });
    std::vector<std::string> hostNames;
    hostNames.reserve(entries.size());
    for (const auto& e : entries) hostNames.push_back(e.hostName);
    std::vector<std::string> dosNames = assignDosNames(hostNames);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].dosName = std::move(dosNames[i]);
    // Shown in the order of their DOS names.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.dosName < b.dosName; });
}

}  // namespace dos
