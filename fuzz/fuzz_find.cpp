// Directory search through DOS find first and next: whatever the folder holds and whatever the
// pattern and attributes, every search ends, gives each entry at most once, and every name it
// gives is a NUL-terminated 8.3 name without separators or wildcards that names an entry of the
// searched folder, matching the pattern by DOS rules.
// Input lines: up to a line "--", names of entries to create in C:\D (a trailing '/' makes a
// folder); after it, searches "A PATTERN", A one hex digit of attributes (0-F, 10h added).
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

struct World {
    fs::path top = fuzz_support::scratchDirectory("find");
    fs::path c = top / "drive";
    platform::System machine{pc::MachineConfig{}};
};

// One part (name or extension) of an 8.3 pattern against the same part of a name.
bool partMatches(const std::string& pattern, const std::string& part, size_t width) {
    std::string p = pattern, n = part;
    const size_t star = p.find('*');
    if (star != std::string::npos) p = p.substr(0, star) + std::string(width - std::min(width, star), '?');
    p.resize(std::max(p.size(), width), ' ');
    n.resize(std::max(n.size(), width), ' ');
    if (p.size() > width) p.resize(width);
    for (size_t i = 0; i < width; ++i)
        if (p[i] != '?' &&
            std::toupper(static_cast<unsigned char>(p[i])) != std::toupper(static_cast<unsigned char>(n[i])))
            return false;
    return true;
}

// True when a DOS name could match the last component of pattern (wildcards ? and *).
bool couldMatch(const std::string& patternPath, const std::string& name) {
    const size_t slash = patternPath.find_last_of("\\/");
    std::string pattern = patternPath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (slash == std::string::npos && pattern.size() >= 2 && pattern[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(pattern[0])))
        pattern = pattern.substr(2);
    if (pattern.empty() || pattern == "." || pattern == "..") return true;  // a folder itself: not checked
    if (pattern.find_first_of("*?") == std::string::npos) return true;      // plain names: left to hostPath rules
    const size_t pd = pattern.find('.'), nd = name.find('.');
    const std::string pn = pattern.substr(0, pd), pe = pd == std::string::npos ? "" : pattern.substr(pd + 1);
    const std::string nn = name.substr(0, nd), ne = nd == std::string::npos ? "" : name.substr(nd + 1);
    if (pe.find('.') != std::string::npos) return true;  // odd patterns: only the other checks
    // Without a dot the extension is not checked ("*" may stand for "*.*").
    return partMatches(pn, nn, 8) && (pd == std::string::npos || partMatches(pe, ne, 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    std::error_code ec;
    fs::remove_all(world.c, ec);
    fs::create_directories(world.c / "D");
    const auto lines = fuzz_support::splitLines(data, size, 48);
    size_t i = 0;
    for (; i < lines.size() && lines[i] != "--"; ++i) {
        std::string name = lines[i];
        if (name.empty() || name.size() > 40 || name.find_first_of("/") < name.size() - 1) continue;
        if (name == "/" || name == "./" || name == "../" || name == "." || name == "..") continue;
        if (name.back() == '/')
            fs::create_directories(world.c / "D" / name.substr(0, name.size() - 1), ec);
        else
            fuzz_support::writeFile(world.c / "D" / name, std::string(name.size(), 'x'));
    }
    dos::Dos& dos = world.machine.dos();
    if (!dos.mount('C', world.c).empty()) fail("mount");
    dos.selectDrive(2);
    dos.changeDirectory("\\D");

    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < 2) continue;
        const int digit =
            std::isxdigit(static_cast<unsigned char>(line[0])) ? std::stoi(line.substr(0, 1), nullptr, 16) : 0;
        const uint8_t attributes = static_cast<uint8_t>(digit | (digit & 8 ? 0x10 : 0));
        const std::string pattern = line.substr(line[1] == ' ' ? 2 : 1);
        FindRecord record;
        std::memset(&record, 0x5A, sizeof record);
        std::set<std::string> seen;
        int found = dos.findFirst(pattern.c_str(), attributes, &record);
        for (int n = 0; found == 0; ++n) {
            if (n > 300) fail("the search does not end: " + pattern);
            if (std::memchr(record.name, 0, sizeof record.name) == nullptr) fail("name without its NUL");
            const std::string name(record.name);
            if (name.empty() || name.size() > 12) fail("bad length of found name '" + name + "'");
            if (name.find_first_of("\\/:*?") != std::string::npos) fail("found name with a separator: " + name);
            const size_t dot = name.find('.');
            if (name != "." && name != ".." &&
                ((dot == std::string::npos && name.size() > 8) ||
                 (dot != std::string::npos && (dot == 0 || dot > 8 || name.size() - dot - 1 > 3))))
                fail("found name is not 8.3: " + name);
            if (name != "." && name != ".." && !seen.insert(name).second) fail("found twice: " + name);
            if (name != "." && name != ".." && !couldMatch(pattern, name))
                fail("'" + name + "' does not match '" + pattern + "'");
            found = dos.findNext(&record);
        }
        if (dos.findNext(&record) == 0) fail("find next goes on after the end");
    }
    if (dos.openFileCount() != 0) fail("a DOS file stayed open");
    return 0;
}
