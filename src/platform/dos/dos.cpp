// The DOS services of the simulated PC over the drive table, the text files and the
// directory searches; command lines go to the command processor installed on it.
#include "platform/dos/dos.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/drives.h"
#include "platform/dos/names.h"
#include "platform/dos/text_file.h"
#include "platform/pc/machine.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

// What find first leaves in the reserved bytes of the search record for find next: the
// search, the position of the next entry to look at and which directory (an index into
// Impl::searchDirectories), both 32 bits wide, little-endian.
struct SearchState {
    uint8_t marker;
    uint8_t attributes;
    char form[11];
    uint8_t next[4];
    uint8_t directory[4];
};
static_assert(sizeof(SearchState) <= sizeof(FindRecord::reserved));

uint32_t getWord32(const uint8_t (&bytes)[4]) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
void putWord32(uint8_t (&bytes)[4], uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
constexpr uint8_t SEARCH_MARKER = 0xD5;

// DOS packed date and time; times before 1980 show as 1 January 1980.
void packDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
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
    explicit Impl(Backends b) : backends(std::move(b)) {}

    struct SearchDirectory {
        int drive;
        Components host;
        bool isRoot;
    };

    Backends backends;
    DriveTable drives;
    FileTable files;
    std::unique_ptr<CommandProcessor> processor;
    // The program's own command lines (a copy procedure's several "copy" commands) land on the
    // disk images together: what they wrote is made final when the program next waits for
    // input, ends or hands over, and is dropped whole when one of them failed. Lines running now.
    bool commitPending = false;
    int linesRunning = 0;
    // Every directory searched so far, so that a record names its directory by number.
    std::vector<SearchDirectory> searchDirectories;
    std::map<std::string, uint32_t> searchDirectoryIndex;
    // The listings of the directories being searched, the latest last; a folder is read once
    // for a search and for the searches that follow it while it stays unchanged.
    struct HeldListing {
        uint32_t directory;
        std::shared_ptr<const Listing> listing;
    };
    static constexpr size_t MAX_HELD_LISTINGS = 4;
    std::vector<HeldListing> held;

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

    // The directory's listing for a search: read anew by find first (the drive gives back the
    // one it holds when the folder is unchanged), kept for find next.
    const Listing* listingFor(uint32_t id, bool fresh) {
        std::shared_ptr<const Listing> earlier;  // kept alive, so that the drive can give it back
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i].directory != id) continue;
            if (!fresh) return held[i].listing.get();
            earlier = std::move(held[i].listing);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        const SearchDirectory& d = searchDirectories[id];
        std::shared_ptr<const Listing> listing = drives.listing(d.drive, d.host);
        if (!listing) listing = std::make_shared<Listing>();
        if (held.size() >= MAX_HELD_LISTINGS) held.erase(held.begin());
        held.push_back({id, std::move(listing)});
        return held.back().listing.get();
    }

    // The searches' listings let go when the program turns to other things (the directory
    // or drive changes, a file is opened); a search continued after that reads its folder again.
    void releaseListings() {
        if (held.empty()) return;
        size_t entries = 0;
        for (const auto& h : held) entries += h.listing->entries.size();
        held.clear();
#ifdef __GLIBC__
        if (entries > RELEASE_TO_SYSTEM) malloc_trim(0);
#else
        (void)entries;
#endif
    }
    static constexpr size_t RELEASE_TO_SYSTEM = 4096;

    // Looks for the next match from the record's position on; fills the record. Below a root the
    // search sees "." and ".." first, then the listing.
    int searchFrom(SearchState& state, const Listing& listing, FindRecord* record) {
        std::string_view form(state.form, sizeof state.form);
        const SearchDirectory& d = searchDirectories[getWord32(state.directory)];
        const size_t dots = d.isRoot ? 0 : 2;
        const size_t total = dots + listing.entries.size();
        auto matches = [&](const DirEntry& x) {
            uint8_t special = x.attribute() & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY);
            return (special & ~state.attributes) == 0 && matchesSearch(form, x.dosName);
        };
        for (size_t i = getWord32(state.next); i < total; ++i) {
            DirEntry e;
            if (i < dots) {
                e.hostName = e.dosName = i == 0 ? "." : "..";
                e.directory = true;
                if (!matches(e)) continue;
            } else {
                // Only an entry that matches is copied and has its details read.
                const DirEntry& listed = listing.entries[i - dots];
                if (!matches(listed)) continue;
                e = listed;
            }
            if (i < dots) {
                DriveBackend* files = drives.files(d.drive);
                auto info = files ? files->stat(d.host) : std::nullopt;
                e.modified = info ? info->modified : 0;
            } else if (!listing.detail(i - dots, e)) {
                continue;  // gone since the folder was read
            }
            putWord32(state.next, static_cast<uint32_t>(i + 1));
            std::memcpy(record->reserved, &state, sizeof state);
            record->attribute = e.attribute();
            packDateTime(e.modified, record->date, record->time);
            record->size = e.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(e.size);
            std::memset(record->name, 0, sizeof record->name);
            std::memcpy(record->name, e.dosName.data(), std::min(e.dosName.size(), sizeof record->name - 1));
            return 0;
        }
        putWord32(state.next, static_cast<uint32_t>(std::min<size_t>(total, 0xFFFFFFFFu)));
        std::memcpy(record->reserved, &state, sizeof state);
        return ERROR_NO_MORE_FILES;
    }
};

Dos::Dos(pc::Machine& machine, Backends backends) : machine_(machine), impl_(new Impl(std::move(backends))) {
    // Every file operation and every block of bytes moved is progress for the hang watch.
    impl_->drives.setProgress([&machine] { machine.noteProgress(); });
    machine_.attachInterrupt(0x21, [this](pc::Registers& r) { interrupt21(r); });
    settleHook_ = machine_.addIdleHook([this] { settle(); });
    machine_.setResident(pc::Resident::OperatingSystem, this);
}

Dos::~Dos() {
    machine_.setResident(pc::Resident::OperatingSystem, nullptr);
    machine_.removeIdleHook(settleHook_);
    machine_.attachInterrupt(0x21, nullptr);
    delete impl_;
}

Dos& of(pc::Machine& machine) { return *static_cast<Dos*>(machine.resident(pc::Resident::OperatingSystem)); }

void Dos::setCommandProcessor(std::unique_ptr<CommandProcessor> processor) { impl_->processor = std::move(processor); }

DriveTable& Dos::drives() { return impl_->drives; }

const Backends& Dos::backends() const { return impl_->backends; }

std::string Dos::mount(char letter, const fs::path& hostRoot, bool readOnly) {
    impl_->releaseListings();
    return impl_->drives.mount(letter, hostRoot, readOnly);
}

std::string Dos::mountImage(char letter, const ImageName& image) {
    std::string problem;
    if (!impl_->backends.openImage) return "disk images cannot be read here";
    std::shared_ptr<DriveBackend> files = impl_->backends.openImage(image, problem);
    if (!files) return problem;
    return impl_->drives.mount(letter, std::move(files), image.readOnly);
}

bool Dos::mounted(char letter) const {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' && impl_->drives.mounted(letter - 'A');
}

int Dos::currentDrive() const { return impl_->drives.current(); }

void Dos::selectDrive(int drive) {
    impl_->releaseListings();
    impl_->drives.select(drive);
}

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
    machine_.noteProgress();
    impl_->releaseListings();
    if (!path || !*path || deviceOfPath(path)) return ERROR_PATH_NOT_FOUND;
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
    machine_.noteProgress();
    std::memset(record->reserved, 0, sizeof record->reserved);
    SplitPath split = splitLastComponent(pattern ? pattern : "");
    Resolved dir;
    int e = impl_->drives.resolve(split.directory, dir);
    if (e == ERROR_INVALID_DRIVE) return e;
    if (e != ERROR_NONE || !dir.isDirectory()) return ERROR_PATH_NOT_FOUND;
    if (split.name.empty()) return ERROR_FILE_NOT_FOUND;
    if (auto device = deviceOfName(split.name); device && !hasWildcards(split.name)) {
        // A device is found under its own name, and only it.
        record->attribute = 0x40;
        record->size = 0;
        uint16_t date = 0, time = 0;
        packDateTime(machine_.wallClockSeconds(), date, time);
        record->date = date;
        record->time = time;
        std::memset(record->name, 0, sizeof record->name);
        std::memcpy(record->name, device->name.data(), device->name.size());
        return 0;
    }

    SearchState state{};
    state.marker = SEARCH_MARKER;
    state.attributes = attributes;
    std::string form = searchForm(split.name);
    std::memcpy(state.form, form.data(), sizeof state.form);
    putWord32(state.next, 0);
    uint32_t id = impl_->internDirectory(dir);
    putWord32(state.directory, id);
    const Listing* listing = impl_->listingFor(id, true);
    return impl_->searchFrom(state, *listing, record) == 0 ? 0 : ERROR_FILE_NOT_FOUND;
}

int Dos::findNext(FindRecord* record) {
    machine_.noteProgress();
    SearchState state;
    std::memcpy(&state, record->reserved, sizeof state);
    uint32_t id = getWord32(state.directory);
    if (state.marker != SEARCH_MARKER || id >= impl_->searchDirectories.size()) return ERROR_NO_MORE_FILES;
    return impl_->searchFrom(state, *impl_->listingFor(id, false), record);
}

int Dos::openText(const char* path) {
    machine_.noteProgress();
    impl_->releaseListings();
    if (!path) return -1;
    if (auto device = deviceOfPath(path)) {
        // NUL and the printers read empty, CON reads what is typed; no serial port answers.
        std::string text;
        if (device->kind == DeviceKind::Serial) return -1;
        if (device->kind == DeviceKind::Console) {
            std::optional<std::string> typed;
            if (impl_->processor) typed = impl_->processor->readConsoleText();
            if (!typed) return -1;
            text = std::move(*typed);
        }
        auto file = TextFile::open(memoryFile(text));
        return file ? impl_->files.add(std::move(file)) : -1;
    }
    Resolved file;
    if (impl_->drives.resolve(path, file) != ERROR_NONE || file.isDirectory()) return -1;
    auto text = TextFile::open(impl_->drives.files(file.drive)->openRead(file.hostComponents));
    if (!text) return -1;
    return impl_->files.add(std::move(text));
}

int Dos::readLine(int handle, char* buffer, int size) {
    machine_.noteProgress();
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
    machine_.noteProgress();
    impl_->releaseListings();
    machine_.trace("command " + line);
    ++impl_->linesRunning;
    // What the program's lines write lands together, at the next settle.
    impl_->drives.holdCommits();
    int status = impl_->processor ? impl_->processor->run(line) : 1;
    --impl_->linesRunning;
    impl_->releaseListings();  // a command leaves nothing of its searches open
    // What the command wrote lands on its drive with the lines around it (settle).
    if (status != 0) impl_->drives.abandonCommand();
    impl_->commitPending = true;
    return status;
}

bool Dos::settle() {
    if (!impl_->commitPending || impl_->linesRunning > 0) return true;
    impl_->commitPending = false;
    std::string problem = impl_->drives.endCommand();
    if (!problem.empty()) machine_.standardOutput(problem + "\n");
    return problem.empty();
}

int Dos::spawn(const std::string& path, const std::string& /*argumentZero*/) {
    settle();
    impl_->releaseListings();
    machine_.trace("run " + path);
    if (!equalsIgnoreCase(path, "c:\\command.com") || !impl_->drives.mounted(2) || !impl_->processor) return -1;
    // The shell runs as a child: the drive and directories the user changes to there are the
    // shell's own, so the program finds its disk's root current again when the shell ends.
    struct Restore {
        DriveTable& drives;
        DriveTable saved;
        ~Restore() { drives = saved; }
    } restore{impl_->drives, impl_->drives};
    impl_->processor->interactive();
    return 0;
}

int Dos::exec(const std::string& path, const std::string& /*argumentZero*/) {
    settle();
    machine_.trace("exec " + path);
    return -1;
}

fs::path Dos::hostPath(const std::string& dosPath, bool mustExist) {
    if (deviceOfPath(dosPath)) return {};
    Resolved r;
    int e = impl_->drives.resolve(dosPath, r);
    if (e == ERROR_INVALID_DRIVE) return {};
    DriveBackend* files = impl_->drives.files(r.drive);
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
