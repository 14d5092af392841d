// EXPAND over libmspack's SZDD decompressor. The header gives the uncompressed length and the
// name's last character; the LZSS data has no end marker, so a file cut short decompresses to
// fewer bytes than the header announces, and that is how it is told from a whole one.
#include "platform/dos/expand.h"
#include "platform/dos/devices.h"
#include "platform/dos/messages.h"

#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace dos {

namespace {

using namespace messages;

constexpr std::string_view FILE_CREATION_ERROR = "File creation error";
constexpr std::string_view ONTO_ITSELF = "File cannot be expanded onto itself";

struct DecompressorDeleter {
    void operator()(msszdd_decompressor* d) const { mspack_destroy_szdd_decompressor(d); }
};
using Decompressor = std::unique_ptr<msszdd_decompressor, DecompressorDeleter>;

// The opened compressed file; closed with its decompressor.
class OpenedFile {
public:
    OpenedFile(msszdd_decompressor* d, msszddd_header* h) : decompressor_(d), header_(h) {}
    ~OpenedFile() {
        if (header_) decompressor_->close(decompressor_, header_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    msszddd_header* operator->() const { return header_; }
    msszddd_header* get() const { return header_; }

private:
    msszdd_decompressor* decompressor_;
    msszddd_header* header_;
};

// The decompressor's file access over descriptors opened through the drives: the name "source"
// reads the compressed file, "target" writes the new one; no other name opens. The decompressor
// writes its output a few bytes at a time, so the target's bytes are gathered and written in
// large blocks; each block read or written counts as progress of the drives.
struct DescriptorSystem;

struct DescriptorFile {
    DescriptorSystem* system;
    int fd;
    bool writing;
    std::vector<char> pending;  // bytes written and not yet handed to the file
};

void quiet(mspack_file*, const char*, ...) {}

constexpr size_t WRITE_BLOCK = 1 << 20;

DescriptorFile& fileOf(mspack_file* file) { return *reinterpret_cast<DescriptorFile*>(file); }

struct DescriptorSystem {
    mspack_system base;
    int source = -1;
    int target = -1;
    const DriveTable* drives = nullptr;  // told of the progress
    int writeError = 0;                  // errno of a write that failed; 0 while none has

    DescriptorSystem() {
        std::memset(&base, 0, sizeof base);
        base.open = [](mspack_system* self, const char* name, int mode) -> mspack_file* {
            auto* system = reinterpret_cast<DescriptorSystem*>(self);
            int fd = -1;
            if (mode == MSPACK_SYS_OPEN_READ && std::strcmp(name, "source") == 0) fd = system->source;
            if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(name, "target") == 0) fd = system->target;
            if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
            auto* file = new DescriptorFile{system, fd, mode == MSPACK_SYS_OPEN_WRITE, {}};
            if (file->writing) file->pending.reserve(WRITE_BLOCK);
            return reinterpret_cast<mspack_file*>(file);
        };
        base.close = [](mspack_file* f) {
            DescriptorFile& file = fileOf(f);
            if (file.writing) file.system->flush(file);
            delete &file;
        };
        base.read = [](mspack_file* f, void* buffer, int bytes) -> int {
            DescriptorFile& file = fileOf(f);
            file.system->progressed();
            for (;;) {
                ssize_t n = ::read(file.fd, buffer, static_cast<size_t>(bytes));
                if (n < 0 && errno == EINTR) continue;
                return static_cast<int>(n);
            }
        };
        base.write = [](mspack_file* f, void* buffer, int bytes) -> int {
            DescriptorFile& file = fileOf(f);
            if (bytes < 0) return -1;
            const char* from = static_cast<const char*>(buffer);
            file.pending.insert(file.pending.end(), from, from + bytes);
            if (file.pending.size() >= WRITE_BLOCK && !file.system->flush(file)) return -1;
            return bytes;
        };
        // The target is only ever written from its start, so its position is never asked
        // while bytes wait; the source is read as it stands.
        base.seek = [](mspack_file* f, off_t offset, int mode) -> int {
            DescriptorFile& file = fileOf(f);
            if (file.writing && !file.system->flush(file)) return -1;
            int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
            return ::lseek(file.fd, offset, whence) < 0 ? -1 : 0;
        };
        base.tell = [](mspack_file* f) -> off_t {
            DescriptorFile& file = fileOf(f);
            if (file.writing && !file.system->flush(file)) return -1;
            return ::lseek(file.fd, 0, SEEK_CUR);
        };
        base.message = quiet;
        base.alloc = [](mspack_system*, size_t bytes) -> void* { return std::malloc(bytes); };
        base.free = [](void* p) { std::free(p); };
        base.copy = [](void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); };
    }

    void progressed() const {
        if (drives) drives->noteProgress();
    }

    // Writes the gathered bytes to the file; false (writeError set) when they could not be.
    bool flush(DescriptorFile& file) {
        size_t done = 0;
        while (done < file.pending.size() && writeError == 0) {
            ssize_t n = ::write(file.fd, file.pending.data() + done, file.pending.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) writeError = n < 0 ? errno : ENOSPC;
            if (n > 0) done += static_cast<size_t>(n);
        }
        file.pending.clear();
        progressed();
        return writeError == 0;
    }
};
static_assert(offsetof(DescriptorSystem, base) == 0);

// The entry of a directory listing that a DOS name names (DOS name first, then host name).
const DirEntry* entryNamed(const std::vector<DirEntry>& entries, std::string_view name) {
    std::string upper = upperCase(name);
    for (const auto& e : entries)
        if (e.dosName == upper) return &e;
    for (const auto& e : entries)
        if (equalsIgnoreCase(e.hostName, name)) return &e;
    return nullptr;
}

// "A:\WP\README" from a drive, the DOS names of a directory and a name in it.
std::string dosPathOf(int drive, const std::vector<std::string>& components, const std::string& name) {
    std::string s(1, static_cast<char>('A' + drive));
    s += ":\\";
    for (const auto& c : components) s += c + "\\";
    return s + name;
}

}  // namespace

std::string restoredName(std::string_view compressedName, char missingCharacter) {
    auto missing = static_cast<unsigned char>(missingCharacter);
    if (missing == 0 || !isDosNameCharacter(missing)) return {};
    std::string name = upperCase(compressedName);
    char c = upperCase(std::string(1, missingCharacter))[0];
    size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string base = name.substr(0, dot), ext = name.substr(dot + 1);
    std::string original;
    if (ext.front() == '_') {
        // The driver disk's form: "._" followed by the first two characters of the extension,
        // the third being the one recorded. Shorter extensions lost nothing, and the recorded
        // character is then the last of the name as it stands (README._ keeps 'E').
        std::string rest = ext.substr(1);
        std::string whole = rest.empty() ? base : base + "." + rest;
        original = rest.size() < 2 && whole.back() == c ? whole : base + "." + rest + c;
    } else if (ext.back() == '_') {
        // The usual form: the extension's last character replaced by an underscore.
        ext.back() = c;
        original = base + "." + ext;
    } else {
        return {};
    }
    return fits83(original) ? original : std::string();
}

namespace {

// One EXPAND: the compressed file opened through its drive, then where its expansion goes.
struct Expansion {
    Resolved source;
    DriveBackend* sourceFiles = nullptr;
    Fd sourceFd;
    DescriptorSystem system;
    Decompressor decompressor;
    std::unique_ptr<OpenedFile> file;

    int targetDrive = 0;
    Components targetDirectory;
    std::vector<std::string> shownDirectory;
    std::string name;                 // the target's DOS name
    const DirEntry* there = nullptr;  // the entry of that name already in the directory
    std::vector<DirEntry> existing;   // the directory's entries, which there points into
};

// Opens the compressed file and reads its header; "" or the problem.
std::string openSource(DriveTable& drives, const std::string& sourceArg, Expansion& x) {
    int e = drives.resolve(sourceArg, x.source);
    if (e == ERROR_INVALID_DRIVE) return std::string(INVALID_DRIVE);
    if (e != ERROR_NONE || x.source.isDirectory() || deviceOfPath(sourceArg)) return "File not found - " + sourceArg;
    x.sourceFiles = drives.files(x.source.drive);
    x.sourceFd = x.sourceFiles->openRead(x.source.hostComponents);
    x.system.source = x.sourceFd.get();
    x.system.drives = &drives;
    x.decompressor.reset(mspack_create_szdd_decompressor(&x.system.base));
    if (!x.decompressor) return "Not enough memory";
    msszdd_decompressor* d = x.decompressor.get();
    x.file = std::make_unique<OpenedFile>(d, x.sourceFd ? d->open(d, "source") : nullptr);
    if (!x.sourceFd) return std::string(ACCESS_DENIED);
    if (!x.file->get()) {
        int error = d->last_error(d);
        if (error == MSPACK_ERR_SIGNATURE) return "Not a compressed file - " + sourceArg;
        if (error == MSPACK_ERR_OPEN) return std::string(ACCESS_DENIED);
        return "Compressed file is damaged - " + sourceArg;
    }
    return {};
}

// Where the expanded file goes: its restored name beside the source or in a directory named as
// the target, or the file name typed as the target; "" or the problem.
std::string resolveTarget(DriveTable& drives, const std::vector<std::string>& args, Expansion& x) {
    const std::string& sourceArg = args[0];
    const char missing = (*x.file)->missing_char;
    std::string unnamed = missing == 0 ? sourceArg + " does not record its original name; name the target: EXPAND " +
                                             sourceArg + " NEWNAME"
                                       : "The original name of " + sourceArg +
                                             " cannot be told; name the target: EXPAND " + sourceArg + " NEWNAME";
    x.targetDrive = x.source.drive;
    x.targetDirectory = x.source.parentComponents();
    x.shownDirectory.assign(x.source.dosComponents.begin(), x.source.dosComponents.end() - 1);
    x.name = restoredName(x.source.entry.dosName, missing);
    if (args.size() < 2) return x.name.empty() ? unnamed : std::string();
    const std::string& targetArg = args[1];
    Resolved target;
    int te = drives.resolve(targetArg, target);
    x.targetDrive = target.drive;
    if (te == ERROR_NONE && target.isDirectory()) {
        x.targetDirectory = target.hostComponents;
        x.shownDirectory = target.dosComponents;
        return x.name.empty() ? unnamed : std::string();
    }
    if (te == ERROR_NONE) {
        x.targetDirectory = target.parentComponents();
        x.shownDirectory.assign(target.dosComponents.begin(), target.dosComponents.end() - 1);
        x.name = target.entry.dosName;
        return {};
    }
    if (te == ERROR_FILE_NOT_FOUND && !hasWildcards(target.missingName)) {
        x.targetDirectory = target.hostComponents;
        x.shownDirectory = target.dosComponents;
        x.name = newDosName(target.missingName);
        return x.name.empty() ? "Invalid filename - " + targetArg : std::string();
    }
    if (te == ERROR_INVALID_DRIVE) return std::string(INVALID_DRIVE);
    if (te == ERROR_FILE_NOT_FOUND) return "Invalid filename - " + targetArg;
    return std::string(INVALID_DIRECTORY);
}

// The target may be written: not the source itself, not a directory, nothing read-only, room
// for the expanded bytes; "" or the problem.
std::string checkTarget(DriveTable& drives, Expansion& x) {
    x.existing = drives.list(x.targetDrive, x.targetDirectory);
    x.there = entryNamed(x.existing, x.name);
    DriveBackend* targetFiles = drives.files(x.targetDrive);
    if (x.there) {
        Components targetPath = x.targetDirectory;
        targetPath.push_back(x.there->hostName);
        auto sourceInfo = x.sourceFiles->stat(x.source.hostComponents);
        auto targetInfo = targetFiles->stat(targetPath);
        if (sourceInfo && targetInfo && sourceInfo->sameFileAs(*targetInfo)) return std::string(ONTO_ITSELF);
        if (x.there->directory) return std::string(FILE_CREATION_ERROR);
    }
    if (!drives.writableDirectory(x.targetDrive, x.targetDirectory) ||
        (x.there && (x.there->readOnly || reachedThroughAlias(*x.there))))
        return std::string(ACCESS_DENIED);
    auto space = targetFiles->freeSpace(x.targetDirectory);
    const auto length = (*x.file)->length;
    if (space && length > 0 && *space < static_cast<uint64_t>(length)) return std::string(INSUFFICIENT_SPACE);
    return {};
}

// Decompresses into a file without a name; only a complete file takes the target's name.
std::string writeTarget(DriveTable& drives, const std::string& sourceArg, Expansion& x) {
    DriveBackend* targetFiles = drives.files(x.targetDrive);
    std::unique_ptr<NewFile> out = targetFiles->createFile(x.targetDirectory);
    if (!out) return std::string(errno == ENOSPC ? INSUFFICIENT_SPACE : ACCESS_DENIED);
    x.system.target = out->fd();
    msszdd_decompressor* d = x.decompressor.get();
    int error = d->extract(d, x.file->get(), "target");
    struct stat written {};
    bool sized = ::fstat(out->fd(), &written) == 0;
    auto spaceOr = [](int e, std::string_view otherwise) {
        return std::string(e == ENOSPC || e == EDQUOT ? INSUFFICIENT_SPACE : otherwise);
    };
    if (x.system.writeError != 0) return spaceOr(x.system.writeError, "Write error");
    if (error == MSPACK_ERR_WRITE || error == MSPACK_ERR_OPEN) return "Write error";
    if (error != MSPACK_ERR_OK || !sized || written.st_size != static_cast<off_t>((*x.file)->length))
        return "Compressed file is damaged - " + sourceArg;
    if (int e = out->commit(x.there ? x.there->hostName : x.name, 0644); e != 0)
        return e == EIO ? std::string("Write error") : spaceOr(e, FILE_CREATION_ERROR);
    return {};
}

}  // namespace

int expandCommand(DriveTable& drives, const std::vector<std::string>& args, std::string& output) {
    auto fail = [&](std::string_view message) {
        output += message;
        output += '\n';
        return 1;
    };
    if (args.empty()) return fail(REQUIRED_PARAMETER_MISSING);
    if (args.size() > 2) return fail("Too many parameters - " + args[2]);
    Expansion x;
    std::string problem = openSource(drives, args[0], x);
    if (problem.empty()) problem = resolveTarget(drives, args, x);
    if (problem.empty()) problem = checkTarget(drives, x);
    if (problem.empty()) problem = writeTarget(drives, args[0], x);
    if (!problem.empty()) return fail(problem);
    output += x.source.dosPath() + " expanded to " +
              dosPathOf(x.targetDrive, x.shownDirectory, x.there ? x.there->dosName : x.name) + "\n";
    return 0;
}

}  // namespace dos
