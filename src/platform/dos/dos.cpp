// The DOS services of the simulated PC over the drive table, the text files, the
// directory searches and the command interpreter.
#include "platform/dos/dos.h"


#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/interpreter.h"
#include "platform/dos/names.h"
#include "platform/dos/text_file.h"
#include "platform/pc/machine.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

// What find first leaves in the reserved bytes of the search record for find next.
struct SearchState {
    uint8_t marker;
    uint8_t attributes;
    char form[11];
    uint16_t next;        // index of the next entry to look at
    uint32_t directory;   // which searched directory (an index into Impl::searchDirectories)
};
static_assert(sizeof(SearchState) <= sizeof(FindRecord::reserved));
constexpr uint8_t SEARCH_MARKER = 0xD5;

// DOS packed date and time; times before 1980 show as 1 January 1980.
void packDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace

struct Dos::Impl {
    explicit Impl(pc::Machine& machine) : interpreter(machine, drives) {}

    struct SearchDirectory {
        int drive;
        Components host;
        bool isRoot;
    };

    DriveTable drives;
    FileTable files;
    CommandInterpreter interpreter;
    // Every directory searched so far, so that a record names its directory by number.
    std::vector<SearchDirectory> searchDirectories;
    std::map<std::string, uint32_t> searchDirectoryIndex;
    // The entries of the directory searched last ("." and ".." included outside a root).
    uint32_t cachedDirectory = std::numeric_limits<uint32_t>::max();
    std::vector<DirEntry> cachedEntries;

    uint32_t internDirectory(const Resolved& dir) {
        std::string key = std::to_string(dir.drive) + ":";
        for (const auto& c : dir.hostComponents) key += "/" + c;
        auto it = searchDirectoryIndex.find(key);
        if (it != searchDirectoryIndex.end()) return it->second;
        auto id = static_cast<uint32_t>(searchDirectories.size());
        searchDirectories.push_back({dir.drive, dir.hostComponents, dir.isRoot});
        searchDirectoryIndex.emplace(key, id);
        return id;
    }

    void loadEntries(uint32_t id) {
        const SearchDirectory& d = searchDirectories[id];
        cachedEntries = drives.listForSearch(d.drive, d.host, d.isRoot);
        cachedDirectory = id;
    }

    // Looks for the next match from state.next on; fills the record.
    int searchFrom(SearchState& state, FindRecord* record) {
        std::string_view form(state.form, sizeof state.form);
        for (size_t i = state.next; i < cachedEntries.size(); ++i) {
            const DirEntry& e = cachedEntries[i];
            uint8_t special = e.attribute() & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY);
            if ((special & ~state.attributes) != 0 || !matchesSearch(form, e.dosName)) continue;
            state.next = static_cast<uint16_t>(i + 1);
            std::memcpy(record->reserved, &state, sizeof state);
            record->attribute = e.attribute();
            packDateTime(e.modified, record->date, record->time);
            record->size = e.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(e.size);
            std::memset(record->name, 0, sizeof record->name);
            std::memcpy(record->name, e.dosName.data(), std::min(e.dosName.size(), sizeof record->name - 1));
            return 0;
        }
        state.next = static_cast<uint16_t>(std::min<size_t>(cachedEntries.size(), 0xFFFF));
        std::memcpy(record->reserved, &state, sizeof state);
        return ERROR_NO_MORE_FILES;
    }
};

Dos::Dos(pc::Machine& machine) : machine_(machine), impl_(new Impl(machine)) {}

Dos::~Dos() { delete impl_; }

std::string Dos::mount(char letter, const fs::path& hostRoot, bool readOnly) {
    return impl_->drives.mount(letter, hostRoot, readOnly);
}

std::string Dos::mountImage(char letter, const ImageSpec& image) {
    std::string problem;
    std::shared_ptr<DriveFs> files = openImageDrive(image, problem);
    if (!files) return problem;
    return impl_->drives.mount(letter, std::move(files), image.readOnly);
}

bool Dos::mounted(char letter) const {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' && impl_->drives.mounted(letter - 'A');
}

int Dos::currentDrive() const { return impl_->drives.current(); }

void Dos::selectDrive(int drive) { impl_->drives.select(drive); }

int Dos::getCurrentDirectory(int drive, char* buffer) {
    buffer[0] = 0;
    int d = drive == 0 ? impl_->drives.current() : drive - 1;
    Drive* mountedDrive = impl_->drives.drive(d);
    if (!mountedDrive) return ERROR_INVALID_DRIVE;
    std::string joined;
    for (const auto& c : mountedDrive->dosComponents) joined += (joined.empty() ? "" : "\\") + c;
    joined.resize(std::min(joined.size(), MAX_DIRECTORY_LENGTH));
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    return 0;
}

int Dos::changeDirectory(const char* path) {
    if (!path || !*path) return ERROR_PATH_NOT_FOUND;
    Resolved target;
    int e = impl_->drives.resolve(path, target);
    if (e == ERROR_INVALID_DRIVE) return e;
    if (e != ERROR_NONE || !target.isDirectory()) return ERROR_PATH_NOT_FOUND;
    size_t length = 0;
    for (const auto& c : target.dosComponents) length += c.size() + (length ? 1 : 0);
    if (length > MAX_DIRECTORY_LENGTH) return ERROR_PATH_NOT_FOUND;
    Drive* drive = impl_->drives.drive(target.drive);
    drive->hostComponents = std::move(target.hostComponents);
    drive->dosComponents = std::move(target.dosComponents);
    return 0;
}

int Dos::findFirst(const char* pattern, uint8_t attributes, FindRecord* record) {
    std::memset(record->reserved, 0, sizeof record->reserved);
    SplitPath split = splitLastComponent(pattern ? pattern : "");
    Resolved dir;
    int e = impl_->drives.resolve(split.directory, dir);
    if (e == ERROR_INVALID_DRIVE) return e;
    if (e != ERROR_NONE || !dir.isDirectory()) return ERROR_PATH_NOT_FOUND;
    if (split.name.empty()) return ERROR_FILE_NOT_FOUND;

    SearchState state {};
    state.marker = SEARCH_MARKER;
    state.attributes = attributes;
    std::string form = searchForm(split.name);
    std::memcpy(state.form, form.data(), sizeof state.form);
    state.next = 0;
    state.directory = impl_->internDirectory(dir);
    impl_->loadEntries(state.directory);
    return impl_->searchFrom(state, record) == 0 ? 0 : ERROR_FILE_NOT_FOUND;
}

int Dos::findNext(FindRecord* record) {
    SearchState state;
    std::memcpy(&state, record->reserved, sizeof state);
    if (state.marker != SEARCH_MARKER || state.directory >= impl_->searchDirectories.size())
        return ERROR_NO_MORE_FILES;
    if (impl_->cachedDirectory != state.directory) impl_->loadEntries(state.directory);
    return impl_->searchFrom(state, record);
}

int Dos::openText(const char* path) {
    if (!path) return -1;
    Resolved file;
    if (impl_->drives.resolve(path, file) != ERROR_NONE || file.isDirectory()) return -1;
    auto text = TextFile::open(impl_->drives.files(file.drive)->openRead(file.hostComponents));
    if (!text) return -1;
    return impl_->files.add(std::move(text));
}

int Dos::readLine(int handle, char* buffer, int size) {
    TextFile* file = impl_->files.get(handle);
    if (!file) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    return file->readLine(buffer, size) ? 1 : 0;
}

int32_t Dos::tell(int handle) {
    TextFile* file = impl_->files.get(handle);
    if (!file) return -1;
    int64_t position = file->tell();
    return position > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(position);
}

void Dos::seek(int handle, int32_t position) {
    if (TextFile* file = impl_->files.get(handle)) file->seek(position);
}

void Dos::close(int handle) { impl_->files.close(handle); }

int Dos::openFileCount() const { return impl_->files.openCount(); }

int Dos::runCommandLine(const std::string& line) {
    machine_.trace("command " + line);
    int status = impl_->interpreter.run(line);
    // What the command wrote onto a disk image lands there now, whole.
    std::string problem = impl_->drives.endCommand();
    if (!problem.empty()) {
        machine_.standardOutput(problem + "\n");
        status = 1;
    }
    return status;
}

int Dos::spawn(const std::string& path, const std::string& /*argumentZero*/) {
    machine_.trace("run " + path);
    if (!equalsIgnoreCase(path, "c:\\command.com") || !impl_->drives.mounted(2)) return -1;
    // The shell runs as a child: the drive and directories the user changes to there are the
    // shell's own, so the program finds its disk's root current again when the shell ends.
    struct Restore {
        DriveTable& drives;
        DriveTable saved;
        ~Restore() { drives = saved; }
    } restore{impl_->drives, impl_->drives};
    impl_->interpreter.interactive();
    return 0;
}

int Dos::exec(const std::string& path, const std::string& /*argumentZero*/) {
    machine_.trace("exec " + path);
    return -1;
}

fs::path Dos::hostPath(const std::string& dosPath, bool mustExist) {
    Resolved r;
    int e = impl_->drives.resolve(dosPath, r);
    if (e == ERROR_INVALID_DRIVE) return {};
    DriveFs* files = impl_->drives.files(r.drive);
    if (e == ERROR_NONE) return files->hostPath(r.hostComponents);
    if (e == ERROR_FILE_NOT_FOUND && !mustExist && !hasWildcards(r.missingName)) {
        std::string name = newDosName(r.missingName);
        // A host entry DOS does not show (a link leading out of the drive, say) is no new name.
        if (!name.empty() && !files->hasEntry(r.hostComponents, name)) {
            Components path = r.hostComponents;
            path.push_back(name);
            return files->hostPath(path);
        }
    }
    return {};
}

}  // namespace dos
