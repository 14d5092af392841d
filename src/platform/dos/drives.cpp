// Drives, current directories and the confined mapping of DOS paths onto host paths.
#include "platform/dos/drives.h"

namespace fs = std::filesystem;

namespace dos {

static bool isSeparator(char c) { return c == '\\' || c == '/'; }

// On a match, rest is a view into path, so path's characters must outlive it. "c:\WP" gives 2 and
// "\WP"; "1:X" has no letter before its colon, so it gives -1 and comes back whole.
int parseDrivePrefix(std::string_view path, std::string_view& rest) {
    if (path.size() >= 2 && path[1] == ':') {
        char c = path[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') {
            rest = path.substr(2);
            return c - 'A';
        }
    }
    rest = path;
    return -1;
}

std::string Resolved::dosPath() const {
    std::string s(1, static_cast<char>('A' + drive));
    s += ":\\";
    for (size_t i = 0; i < dosComponents.size(); ++i) {
        if (i) s += '\\';
        s += dosComponents[i];
    }
    // A missing last component is shown as well: {"WP"} with "new.txt" gives "A:\WP\NEW.TXT". At
    // the root no separator is added, because "A:\" already ends in one.
    if (!exists && !missingName.empty()) {
        if (!dosComponents.empty()) s += '\\';
        s += upperCase(missingName);
    }
    return s;
}

// The two halves joined give the path back unchanged. A prefix without a separator stays relative:
// "A:X.TXT" splits into "A:" and "X.TXT", not "A:\" and "X.TXT".
SplitPath splitLastComponent(std::string_view path) {
    size_t pos = path.find_last_of("\\/");
    if (pos != std::string_view::npos) return {std::string(path.substr(0, pos + 1)), std::string(path.substr(pos + 1))};
    std::string_view rest;
    if (parseDrivePrefix(path, rest) >= 0) return {std::string(path.substr(0, 2)), std::string(rest)};
    return {std::string(), std::string(path)};
}

std::string DriveTable::mount(char letter, const fs::path& hostRoot, bool readOnly) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::string("not a drive letter: ") + letter;
    std::string problem;
    std::shared_ptr<DriveBackend> files = openFolderDrive(hostRoot, readOnly, problem);
    if (!files) return problem;
    return mount(letter, std::move(files), readOnly);
}

std::string DriveTable::mount(char letter, std::shared_ptr<DriveBackend> files, bool readOnly) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::string("not a drive letter: ") + letter;
    if (!files) return "no drive";
    // The fresh Drive starts with empty component lists, so a letter mounted again begins at the
    // root of its new backend.
    Drive d;
    d.files = std::move(files);
    d.files->setProgress(progress_);
    d.readOnly = readOnly;
    drives_[letter - 'A'] = std::move(d);
    return {};
}

std::string DriveTable::endCommand() {
    std::string first;
    // The loop goes on after a problem, so every mounted drive gets its endCommand; later problems
    // are dropped in favour of the first.
    for (auto& d : drives_) {
        if (!d) continue;
        std::string problem = d->files->endCommand();
        if (first.empty()) first = std::move(problem);
    }
    return first;
}

void DriveTable::setProgress(std::function<void()> progress) {
    progress_ = std::move(progress);
    for (auto& d : drives_)
        if (d) d->files->setProgress(progress_);
}

void DriveTable::holdCommits() {
    for (auto& d : drives_)
        if (d) d->files->holdCommits();
}

void DriveTable::abandonCommand() {
    for (auto& d : drives_)
        if (d) d->files->abandonCommand();
}

// The range test must come before the index: drive numbers may be -1, as parseDrivePrefix returns
// when there is no prefix.
bool DriveTable::mounted(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].has_value(); }

Drive* DriveTable::drive(int index) { return mounted(index) ? &*drives_[index] : nullptr; }

DriveBackend* DriveTable::files(int drive) const { return mounted(drive) ? drives_[drive]->files.get() : nullptr; }

void DriveTable::select(int drive) {
    if (mounted(drive)) current_ = drive;
}

std::vector<DirEntry> DriveTable::list(int drive, const Components& hostDir) const {
    if (!mounted(drive)) return {};
    return drives_[drive]->files->list(hostDir);
}

std::shared_ptr<const Listing> DriveTable::listing(int drive, const Components& hostDir) const {
    if (!mounted(drive)) return nullptr;
    return drives_[drive]->files->listing(hostDir);
}

std::vector<DirEntry> DriveTable::listForSearch(int drive, const Components& hostDir, bool isRoot) const {
    std::vector<DirEntry> entries;
    if (!mounted(drive)) return entries;
    // A folder that cannot be read shows nothing, not even "." and "..".
    auto shared = drives_[drive]->files->listing(hostDir);
    if (!shared) return entries;
    if (!isRoot) {
        auto info = drives_[drive]->files->stat(hostDir);
        int64_t modified = info ? info->modified : 0;
        for (const char* name : {".", ".."}) {
            DirEntry e;
            e.hostName = e.dosName = name;
            e.directory = true;
            e.modified = modified;
            entries.push_back(e);
        }
    }
    // The index passed to detail is the one in the shared listing, not in the result, which is two
    // entries ahead below the root. Each entry is copied first because the listing is shared and
    // const; one that has gone meanwhile is skipped.
    for (size_t i = 0; i < shared->entries.size(); ++i) {
        DirEntry e = shared->entries[i];
        if (shared->detail(i, e)) entries.push_back(std::move(e));
    }
    return entries;
}

bool DriveTable::writableDirectory(int drive, const Components& hostDir) const {
    if (!mounted(drive) || drives_[drive]->readOnly) return false;
    return drives_[drive]->files->writableDirectory(hostDir);
}

// The entry that a typed component names: the exact host name first, then the DOS name,
// then the host name in any case.
static const DirEntry* findEntry(const std::vector<DirEntry>& entries, std::string_view component) {
    // Three full passes, so an exact host name late in the list still beats a DOS name match near
    // its start. The pointer returned leads into entries and is good only while that vector lives.
    for (const auto& e : entries)
        if (e.hostName == component) return &e;
    std::string upper = upperCase(component);
    for (const auto& e : entries)
        if (e.dosName == upper) return &e;
    for (const auto& e : entries)
        if (equalsIgnoreCase(e.hostName, component)) return &e;
    return nullptr;
}

namespace {

// A DOS path's components after the drive prefix: "\\WP\\X.TXT" -> {"WP", "X.TXT"}.
struct PathParts {
    bool absolute = false;
    bool trailingSeparator = false;
    // Views into the string given to splitPath, valid only as long as it is.
    std::vector<std::string_view> components;
};

PathParts splitPath(std::string_view rest) {
    PathParts parts;
    parts.absolute = !rest.empty() && isSeparator(rest.front());
    size_t start = 0;
    // Empty pieces are skipped, so repeated separators count as one: "\WP\\X.TXT" (10 characters)
    // yields "WP" at 1 and "X.TXT" at 5, then start becomes 11 and the loop ends.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) parts.components.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    parts.trailingSeparator = !parts.components.empty() && isSeparator(rest.back());
    return parts;
}

// Where a walk from a directory down a path's components has got to.
struct Walk {
    // Both lists grow and shrink together, one host name and one DOS name for each level below the
    // root.
    std::vector<std::string> host, names;
    DirEntry last;
    // False while no listing entry describes the present position: at the start and after "..".
    // The contents of last must not be used then.
    bool haveEntry = false;
};

// The walk stops at a component that is not there: out names the directory that would hold it.
int missing(Walk& walk, std::string_view component, bool isLast, bool trailingSeparator, Resolved& out) {
    // Only a final component without a separator after it may be missing: "\WP\NEW" can name a new
    // file, "\WP\NEW\" cannot.
    if (!isLast || trailingSeparator) return ERROR_PATH_NOT_FOUND;
    out.hostComponents = std::move(walk.host);
    out.dosComponents = std::move(walk.names);
    out.missingName = std::string(component);
    return ERROR_FILE_NOT_FOUND;
}

// One component of a path walked: ERROR_NONE to go on, else what resolve returns.
int step(const Drive& drive, std::string_view c, bool isLast, bool trailingSeparator, Walk& walk, Resolved& out) {
    if (c == ".") return ERROR_NONE;
    if (c == "..") {
        // Going up from the root fails, which keeps the walk inside the drive. Elsewhere ".."
        // drops the last name walked, so from a directory reached through a link it returns to the
        // directory holding that link.
        if (walk.host.empty()) return ERROR_PATH_NOT_FOUND;
        walk.host.pop_back();
        walk.names.pop_back();
        walk.haveEntry = false;
        return ERROR_NONE;
    }
    const DirEntry* e = nullptr;
    std::shared_ptr<const Listing> entries;
    // A component with wildcards is never looked up. As the last one it ends in missing(), so
    // "\WP\*.WPD" gives the directory {"WP"} and the missing name "*.WPD".
    if (!hasWildcards(c)) {
        entries = drive.files->listing(walk.host);
        if (entries) e = findEntry(entries->entries, c);
    }
    if (!e) return missing(walk, c, isLast, trailingSeparator, out);
    if (!isLast && !e->directory) return ERROR_PATH_NOT_FOUND;
    // Copied because detail fills in the copy and the shared listing stays as it is. The entries
    // pointer keeps that listing alive while e leads into it.
    walk.last = *e;
    // Gone since the folder was listed: as if it had never been there.
    if (!entries->detail(static_cast<size_t>(e - entries->entries.data()), walk.last))
        return missing(walk, c, isLast, trailingSeparator, out);
    walk.host.push_back(e->hostName);
    walk.names.push_back(e->dosName);
    walk.haveEntry = true;
    return ERROR_NONE;
}

}  // namespace

int DriveTable::resolve(std::string_view path, Resolved& out) const {
    // Cleared first, so nothing from an earlier resolve survives a failure.
    out = Resolved{};
    std::string_view rest;
    int d = parseDrivePrefix(path, rest);
    // Without a prefix the current drive is used; with one, a relative path such as "C:X" starts
    // from that drive's own current directory.
    if (d < 0) d = current_;
    if (!mounted(d)) return ERROR_INVALID_DRIVE;
    const Drive& drive = *drives_[d];
    out.drive = d;

    // Gather: the components, and the directory the walk starts from.
    const PathParts parts = splitPath(rest);
    Walk walk;
    if (!parts.absolute) {
        walk.host = drive.hostComponents;
        walk.names = drive.dosComponents;
        // The current directory may have gone away on the host meanwhile.
        auto here = drive.files->stat(walk.host);
        if (!here || !here->directory) return ERROR_PATH_NOT_FOUND;
    }

    // Resolve: each component looked up in its directory's listing.
    for (size_t i = 0; i < parts.components.size(); ++i) {
        // Reported for each component, since a lookup may have to read a whole directory.
        noteProgress();
        if (int e =
                step(drive, parts.components[i], i + 1 == parts.components.size(), parts.trailingSeparator, walk, out);
            e != ERROR_NONE)
            return e;
    }

    // Act: what the walk ended on.
    out.exists = true;
    out.isRoot = walk.host.empty();
    if (!out.isRoot) {
        // The walk ended on a directory without a listing entry, as with "..", "." or an empty
        // path below the root. One is made from the names walked, its other fields left at their
        // defaults.
        if (!walk.haveEntry) {
            walk.last = DirEntry{};
            walk.last.hostName = walk.host.back();
            walk.last.dosName = walk.names.back();
            walk.last.directory = true;
        }
        out.entry = walk.last;
    }
    // isDirectory reads exists, isRoot and entry, so this test has to follow their assignment. It
    // rejects "X.TXT\" when X.TXT is a plain file.
    if (parts.trailingSeparator && !out.isDirectory()) return ERROR_PATH_NOT_FOUND;
    out.hostComponents = std::move(walk.host);
    out.dosComponents = std::move(walk.names);
    return ERROR_NONE;
}

}  // namespace dos
