// DIR with its switches: /W wide, /P a pause after each screen, /A[attributes], /O[order], /S
// subdirectories, /B bare names; the DIRCMD variable gives switches that come first.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/dos/messages.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/interpreter_support.h"

namespace dos {

namespace {

using namespace shell;

// The free space DOS can tell: 2 GB less 32 KB at most.
constexpr uint64_t MAX_FREE_SPACE = 2147450880ull;
// How many lines dirOut() lets through under /P before it stops for a key.
constexpr int DIR_PAGE_LINES = 23;

// DIR's date and time columns: "01-15-92  12:00p".
std::string dirDateTime(int64_t seconds) {
    // The time is shown in the host's local time zone.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Turns the 24-hour clock into DOS's: 0:05 becomes 12:05a, 12:05 becomes 12:05p and 13:05
    // becomes 1:05p.
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char s[32];
    std::snprintf(s, sizeof s, "%02d-%02d-%02d  %2d:%02d%c", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour,
                  tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    return s;
}

}  // namespace

// What DIR's switches ask for.
struct DirOptions {
    bool wide = false, pause = false, bare = false, subdirectories = false;
    bool attributesGiven = false;  // /A: the attributes below decide, hidden files included
    // Attribute bits an entry must have and must not have. /A:H-S puts hidden in required and
    // system in refused; a bare /A leaves both 0, which lets everything through.
    uint8_t required = 0, refused = 0;
    std::string order;  // letters of /O, a '-' before a letter reverses it
};

namespace {

std::string upperString(std::string_view s) { return upperCase(s); }

// One switch without its slash ("W", "-P", "A:HS", "O-D"); the message when it is not one of DIR's.
std::string applySwitch(std::string_view s, DirOptions& o) {
    // Kept whole for the error message, as s is cut down while it is read.
    std::string original = "/" + std::string(s);
    bool off = !s.empty() && s.front() == '-';
    if (off) s.remove_prefix(1);
    if (s.empty()) return "Invalid switch - " + original;
    char letter = static_cast<char>(upperString(s.substr(0, 1))[0]);
    std::string_view rest = s.substr(1);
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    switch (letter) {
    case 'W':
        // These plain switches take no value: leftover text, as in "/WX", breaks out to the
        // invalid switch message at the end.
        if (!rest.empty()) break;
        o.wide = !off;
        return {};
    case 'P':
        if (!rest.empty()) break;
        o.pause = !off;
        return {};
    case 'B':
        if (!rest.empty()) break;
        o.bare = !off;
        return {};
    case 'S':
        if (!rest.empty()) break;
        o.subdirectories = !off;
        return {};
    case 'A': {
        o.attributesGiven = !off;
        // A new /A starts from nothing, so one on the command line replaces the letters given in
        // DIRCMD instead of adding to them.
        o.required = o.refused = 0;
        bool negate = false;
        for (char c : upperString(rest)) {
            if (c == '-') {
                negate = true;
                continue;
            }
            uint8_t bit = c == 'D'   ? ATTRIBUTE_DIRECTORY
                          : c == 'H' ? ATTRIBUTE_HIDDEN
                          : c == 'S' ? ATTRIBUTE_SYSTEM
                          : c == 'R' ? ATTRIBUTE_READ_ONLY
                          : c == 'A' ? ATTRIBUTE_ARCHIVE
                                     : 0;
            if (!bit) return "Parameter format not correct - " + std::string(rest);
            (negate ? o.refused : o.required) |= bit;
            // A minus holds for one letter only: "-HS" refuses hidden files but requires system
            // ones.
            negate = false;
        }
        return {};
    }
    case 'O': {
        if (off) {
            o.order.clear();
            return {};
        }
        std::string order = upperString(rest);
        for (char c : order)
            if (c != '-' && c != 'N' && c != 'E' && c != 'S' && c != 'D' && c != 'G')
                return "Parameter format not correct - " + std::string(rest);
        // A bare /O means directories first, then by name.
        o.order = order.empty() ? "GN" : order;
        return {};
    }
    default: break;
    }
    return "Invalid switch - " + original;
}

// Splits the switches off the arguments ("/W/P" holds two, "*.TXT/W" a path and one).
std::string takeSwitches(const std::vector<std::string>& args, DirOptions& o, std::vector<std::string>& paths) {
    // Stops at the first bad switch and returns its message; paths and options found before it
    // stay as they were set.
    for (const std::string& a : args) {
        size_t slash = a.find('/');
        // Text before the first slash is a path, but a slash in first place has none before it.
        if (slash > 0 && slash != std::string::npos) paths.push_back(a.substr(0, slash));
        if (slash == std::string::npos) {
            paths.push_back(a);
            continue;
        }
        size_t i = slash;
        while (i < a.size()) {
            // Each switch runs to the next slash or the end. In "*.TXT/W/P" the first slash is at
            // 5 and the next at 7, which gives "W" and then "P".
            size_t next = a.find('/', i + 1);
            std::string s = a.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
            if (std::string problem = applySwitch(s, o); !problem.empty()) return problem;
            i = next == std::string::npos ? a.size() : next;
        }
    }
    return {};
}

// The dot entries are kept whole, since cutting at the first dot would leave them with an empty
// name.
std::string baseOf(const std::string& dosName) {
    if (dosName == "." || dosName == "..") return dosName;
    return dosName.substr(0, dosName.find('.'));
}
std::string extensionOf(const std::string& dosName) {
    if (dosName == "." || dosName == "..") return {};
    size_t dot = dosName.find('.');
    return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

// An empty order keeps the entries as they were listed. The sort is stable, so entries equal in
// all the given keys also keep that sequence.
void sortEntries(std::vector<DirEntry>& entries, const std::string& order) {
    if (order.empty()) return;
    std::stable_sort(entries.begin(), entries.end(), [&](const DirEntry& a, const DirEntry& b) {
        bool reverse = false;
        // Keys are tried from left to right and the first that differs decides. With "G-S"
        // directories come first, and within each group the largest size leads.
        for (char c : order) {
            if (c == '-') {
                reverse = true;
                continue;
            }
            int cmp = 0;
            switch (c) {
            case 'N':
                // Base and extension are compared apart because a plain comparison would weigh the
                // dot against other characters: '-' sorts before '.', so "A-B.TXT" would come
                // ahead of "A.TXT".
                cmp = baseOf(a.dosName).compare(baseOf(b.dosName));
                if (cmp == 0) cmp = extensionOf(a.dosName).compare(extensionOf(b.dosName));
                break;
            case 'E': cmp = extensionOf(a.dosName).compare(extensionOf(b.dosName)); break;
            case 'S': cmp = a.size < b.size ? -1 : a.size > b.size ? 1 : 0; break;
            case 'D': cmp = a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0; break;
            case 'G': cmp = (a.directory == b.directory) ? 0 : a.directory ? -1 : 1; break;
            default: break;
            }
            if (reverse) cmp = -cmp;
            // The minus belongs to the letter just handled; the next key runs forward again.
            reverse = false;
            if (cmp != 0) return cmp < 0;
        }
        return false;
    });
}

// Without /A an entry that is hidden or system stays out. With /A only the two masks count, and an
// entry needs all the required bits, not just one of them.
bool shownBy(const DirEntry& e, const DirOptions& o) {
    uint8_t a = e.attribute();
    if (!o.attributesGiven) return (a & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM)) == 0;
    return (a & o.required) == o.required && (a & o.refused) == 0;
}

std::string entryLine(const DirEntry& entry) {
    std::string name = baseOf(entry.dosName), ext = extensionOf(entry.dosName);
    char line[96];
    // "<DIR>" and its five spaces take ten columns, the same as the nine-column size and its
    // space, so the dates line up.
    if (entry.directory)
        std::snprintf(line, sizeof line, "%-8s %-3s <DIR>     %s\n", name.c_str(), ext.c_str(),
                      dirDateTime(entry.modified).c_str());
    else
        std::snprintf(line, sizeof line, "%-8s %-3s %9llu %s\n", name.c_str(), ext.c_str(),
                      static_cast<unsigned long long>(entry.size), dirDateTime(entry.modified).c_str());
    return line;
}

std::string totalsLine(int files, uint64_t bytes) {
    char line[64];
    std::snprintf(line, sizeof line, "%9d file(s) %14llu bytes\n", files, static_cast<unsigned long long>(bytes));
    return line;
}

// One DIR command as it goes: its switches, where it lists, and what it has shown so far.
}  // namespace

// Shared by the steps of one listing. dirResolve() sets where, dir() sets form, dirOut() counts
// linesOnPage across directories, and dirListOne() adds to the totals that dirTotals() prints.
struct CommandInterpreter::DirRun {
    DirOptions options;
    Resolved where;
    std::string form;  // the search form of the pattern
    int linesOnPage = 0;
    // Set by dirListOne() before it prints anything, because dirOut() names it after a /P pause.
    std::string shownDirectory;
    int totalFiles = 0;
    uint64_t totalBytes = 0;
};

namespace {

// A directory still to be listed (DIR /S walks them depth first).
struct PendingDirectory {
    // The two paths run in step, one name added to each per level: host names are used to read the
    // directory, DOS names to show it.
    Components host;
    std::vector<std::string> dos;
    bool isRoot;
};

// Drives are numbered from 0, so 2 gives C.
std::string volumeLine(int drive) {
    return std::string("\n Volume in drive ") + static_cast<char>('A' + drive) + " has no label\n";
}

}  // namespace

// Runs the steps in a fixed order: switches, then the place and pattern, then a check that the
// directory can be read, then the listing and the totals. Returns 1 when any of them fails or
// nothing matched.
int CommandInterpreter::dir(const Arguments& all) {
    DirRun run;
    std::vector<std::string> paths;
    if (!dirOptions(all, run.options, paths)) return 1;
    std::string pattern;
    if (!dirResolve(paths, run, pattern)) return 1;
    run.form = searchForm(pattern);
    // A folder the host does not let us read is not an empty one.
    if (!drives_.listing(run.where.drive, run.where.hostComponents)) {
        if (!run.options.bare) print(volumeLine(run.where.drive) + " Directory of " + run.where.dosPath() + "\n\n");
        printLine(messages::ACCESS_DENIED);
        return 1;
    }
    if (!run.options.bare) dirOut(run, volumeLine(run.where.drive));

    std::vector<PendingDirectory> queue{{run.where.hostComponents, run.where.dosComponents, run.where.isRoot}};
    // Subdirectories go in at the front, which makes the walk depth first: if the start holds A
    // and B and A holds A1, the order is A, A1, B. Without /S dirListOne() returns none and the
    // loop runs once.
    while (!queue.empty()) {
        PendingDirectory here = std::move(queue.front());
        queue.erase(queue.begin());
        std::vector<PendingDirectory> below;
        for (const auto& entry : dirListOne(run, here.host, here.dos, here.isRoot)) {
            PendingDirectory sub{here.host, here.dos, false};
            sub.host.push_back(entry.hostName);
            sub.dos.push_back(entry.dosName);
            below.push_back(std::move(sub));
        }
        queue.insert(queue.begin(), below.begin(), below.end());
    }
    return dirTotals(run);
}

// DIRCMD is applied first and the command's own switches over the same options, so the command
// line wins: /-W turns off a /W from DIRCMD.
bool CommandInterpreter::dirOptions(const Arguments& all, DirOptions& options, std::vector<std::string>& paths) {
    std::string problem = takeSwitches(splitArguments(variable("DIRCMD")), options, paths);
    if (!problem.empty()) {
        printLine(problem + " (DIRCMD)");
        return false;
    }
    // A path in DIRCMD is dropped; only the command line says what to list.
    paths.clear();
    problem = takeSwitches(all, options, paths);
    if (!problem.empty()) {
        printLine(problem);
        return false;
    }
    if (paths.size() > 1) {
        printLine("Too many parameters - " + paths[1]);
        return false;
    }
    return true;
}

// Fills run.where with a directory and pattern with what to look for in it, or prints the reason
// and returns false.
bool CommandInterpreter::dirResolve(const std::vector<std::string>& paths, DirRun& run, std::string& pattern) {
    using namespace messages;
    pattern = "*.*";
    Resolved& where = run.where;
    int e = ERROR_NONE;
    if (paths.empty()) {
        e = drives_.resolve("", where);
    } else if (deviceOfPath(paths[0])) {
        // A device name is reported as not found, but its directory is resolved first so that a
        // bad drive or path gets its own message and the volume line names the right drive.
        e = drives_.resolve(splitLastComponent(paths[0]).directory, where);
        if (e == ERROR_NONE) e = ERROR_FILE_NOT_FOUND;
    } else {
        e = drives_.resolve(paths[0], where);
        // An existing directory is listed whole. Otherwise the last part becomes the pattern:
        // "SUB\REPORT" lists SUB for "REPORT.*", while "SUB\*.C" keeps "*.C" as it has a dot.
        if (e != ERROR_NONE || !where.isDirectory()) {
            SplitPath split = splitLastComponent(paths[0]);
            pattern = split.name;
            if (pattern.find('.') == std::string::npos) pattern += ".*";
            e = drives_.resolve(split.directory, where);
            if (e == ERROR_NONE && !where.isDirectory()) e = ERROR_PATH_NOT_FOUND;
        }
    }
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return false;
    }
    if (e == ERROR_FILE_NOT_FOUND) {
        if (!run.options.bare) print(volumeLine(where.drive));
        printLine(FILE_NOT_FOUND);
        return false;
    }
    if (e != ERROR_NONE) {
        printLine(PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Lines go out one by one: /P waits after each screenful, and a Ctrl-C ends the listing.
void CommandInterpreter::dirOut(DirRun& run, const std::string& text) {
    // Takes text of several lines so that a page can end in the middle of it. A piece without a
    // line end is printed but not counted.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        breakPoint();
        print(text.substr(start, next - start));
        start = next;
        if (end != std::string::npos && run.options.pause && ++run.linesOnPage == DIR_PAGE_LINES) {
            pauseForKey("Press any key to continue . . .");
            print("\n\n(continuing " + run.shownDirectory + ")\n");
            // The lines just printed are charged to the new page as 2, so 21 more go out before
            // the next pause.
            run.linesOnPage = 2;
        }
    }
}

// Prints one directory, adds it to the totals and returns the subdirectories to walk next, which
// is an empty list without /S.
std::vector<DirEntry> CommandInterpreter::dirListOne(DirRun& run, const Components& host,
                                                     const std::vector<std::string>& dos, bool isRoot) {
    const DirOptions& options = run.options;
    Resolved shown;
    shown.drive = run.where.drive;
    shown.exists = true;
    shown.isRoot = isRoot;
    shown.dosComponents = dos;
    run.shownDirectory = shown.dosPath();
    std::vector<DirEntry> entries, below;
    // Subdirectories are gathered before the filters, so "DIR *.TXT /S" still enters a directory
    // whose own name does not match. The dot entries must stay out, or the walk would go round
    // without end.
    for (const auto& entry : drives_.listForSearch(run.where.drive, host, isRoot)) {
        if (options.subdirectories && entry.directory && entry.dosName != "." && entry.dosName != "..")
            below.push_back(entry);
        if (!shownBy(entry, options) || !matchesSearch(run.form, entry.dosName)) continue;
        if (options.bare && (entry.dosName == "." || entry.dosName == "..")) continue;
        entries.push_back(entry);
    }
    sortEntries(entries, options.order);
    // Without /S the directory is named even when nothing in it matches.
    if (!options.bare && (!entries.empty() || !options.subdirectories))
        dirOut(run, " Directory of " + run.shownDirectory + "\n\n");
    if (entries.empty()) return below;

    uint64_t bytes = 0;
    std::string wideLine;
    int column = 0;
    for (const auto& entry : entries) {
        if (!entry.directory) bytes += entry.size;
        if (options.bare) {
            // Under /S a bare name gets its full path. The root's path is used as it stands;
            // others need a backslash before the name.
            std::string prefix = options.subdirectories ? run.shownDirectory + (isRoot ? "" : "\\") : "";
            dirOut(run, prefix + entry.dosName + "\n");
        } else if (options.wide) {
            std::string cell = entry.directory ? "[" + entry.dosName + "]" : entry.dosName;
            // Five cells of 16 fill the 80 columns. Trailing spaces are trimmed before printing,
            // so a full row does not reach the screen's edge and wrap.
            cell.resize(16, ' ');
            wideLine += cell;
            // The last entry flushes a row that is not full. The address test works because entry
            // refers to the element inside the vector.
            if (++column == 5 || &entry == &entries.back()) {
                while (!wideLine.empty() && wideLine.back() == ' ') wideLine.pop_back();
                dirOut(run, wideLine + "\n");
                wideLine.clear();
                column = 0;
            }
        } else {
            dirOut(run, entryLine(entry));
        }
    }
    // Directories count as files here, though they add nothing to bytes.
    auto files = static_cast<int>(entries.size());
    run.totalFiles += files;
    run.totalBytes += bytes;
    if (!options.bare) dirOut(run, totalsLine(files, bytes) + (options.subdirectories ? "\n" : ""));
    return below;
}

int CommandInterpreter::dirTotals(DirRun& run) {
    // Tested on the whole run: under /S a directory without matches is passed over in silence, and
    // this message comes only when none had one.
    if (run.totalFiles == 0) {
        if (!run.options.bare) dirOut(run, "File not found\n");
        return 1;
    }
    if (run.options.bare) return 0;
    if (run.options.subdirectories) dirOut(run, "Total files listed:\n" + totalsLine(run.totalFiles, run.totalBytes));
    auto space = drives_.files(run.where.drive)->freeSpace(run.where.hostComponents);
    char free[64];
    // The 18 blank columns equal the width of the count and " file(s) " in totalsLine(), so the
    // byte figures line up. Unknown free space prints as 0, and 8 GB free shows as 2147450880.
    std::snprintf(free, sizeof free, "%18s%14llu bytes free\n", "",
                  static_cast<unsigned long long>(std::min(space.value_or(0), MAX_FREE_SPACE)));
    dirOut(run, free);
    return 0;
}

}  // namespace dos
