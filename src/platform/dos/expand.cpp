// EXPAND over libmspack's SZDD decompressor. The header gives the uncompressed length and the
// name's last character; the LZSS data has no end marker, so a file cut short decompresses to
// fewer bytes than the header announces, and that is how it is told from a whole one.
#include "platform/dos/messages.h"
#include "platform/dos/devices.h"
#include "platform/dos/expand.h"

#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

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
// reads the compressed file, "target" writes the new one; no other name opens.
struct DescriptorFile {
    int fd;
};

void quiet(mspack_file*, const char*, ...) {}

struct DescriptorSystem {
    mspack_system base;
    int source = -1;
    int target = -1;

    DescriptorSystem() {
        std::memset(&base, 0, sizeof base);
        base.open = [](mspack_system* self, const char* name, int mode) -> mspack_file* {
            auto* system = reinterpret_cast<DescriptorSystem*>(self);
            int fd = -1;
            if (mode == MSPACK_SYS_OPEN_READ && std::strcmp(name, "source") == 0) fd = system->source;
            if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(name, "target") == 0) fd = system->target;
            if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
            return reinterpret_cast<mspack_file*>(new DescriptorFile{fd});
        };
        base.close = [](mspack_file* file) { delete reinterpret_cast<DescriptorFile*>(file); };
        base.read = [](mspack_file* file, void* buffer, int bytes) -> int {
            int fd = reinterpret_cast<DescriptorFile*>(file)->fd;
            for (;;) {
                ssize_t n = ::read(fd, buffer, static_cast<size_t>(bytes));
                if (n < 0 && errno == EINTR) continue;
                return static_cast<int>(n);
            }
        };
        base.write = [](mspack_file* file, void* buffer, int bytes) -> int {
            int fd = reinterpret_cast<DescriptorFile*>(file)->fd;
            int done = 0;
            while (done < bytes) {
                ssize_t n = ::write(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(bytes - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return -1;
                done += static_cast<int>(n);
            }
            return done;
        };
        base.seek = [](mspack_file* file, off_t offset, int mode) -> int {
            int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
            return ::lseek(reinterpret_cast<DescriptorFile*>(file)->fd, offset, whence) < 0 ? -1 : 0;
        };
        base.tell = [](mspack_file* file) -> off_t {
            return ::lseek(reinterpret_cast<DescriptorFile*>(file)->fd, 0, SEEK_CUR);
        };
        base.message = quiet;
        base.alloc = [](mspack_system*, size_t bytes) -> void* { return std::malloc(bytes); };
        base.free = [](void* p) { std::free(p); };
        base.copy = [](void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); };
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

int expandCommand(DriveTable& drives, const std::vector<std::string>& args, std::string& output) {
    auto fail = [&](std::string_view message) {
        output += message;
        output += '\n';
        return 1;
    };
    if (args.empty()) return fail(REQUIRED_PARAMETER_MISSING);
    if (args.size() > 2) return fail("Too many parameters - " + args[2]);
    const std::string& sourceArg = args[0];

    Resolved source;
    int e = drives.resolve(sourceArg, source);
    if (e == ERROR_INVALID_DRIVE) return fail(INVALID_DRIVE);
    if (e != ERROR_NONE || source.isDirectory() || deviceOfPath(sourceArg)) return fail("File not found - " + sourceArg);

    DriveFs* sourceFiles = drives.files(source.drive);
    Fd sourceFd = sourceFiles->openRead(source.hostComponents);
    DescriptorSystem system;
    system.source = sourceFd.get();
    Decompressor decompressor(mspack_create_szdd_decompressor(&system.base));
    if (!decompressor) return fail("Not enough memory");
    msszdd_decompressor* d = decompressor.get();
    OpenedFile file(d, sourceFd ? d->open(d, "source") : nullptr);
    if (!sourceFd) return fail(ACCESS_DENIED);
    if (!file.get()) {
        int error = d->last_error(d);
        if (error == MSPACK_ERR_SIGNATURE) return fail("Not a compressed file - " + sourceArg);
        if (error == MSPACK_ERR_OPEN) return fail(ACCESS_DENIED);
        return fail("Compressed file is damaged - " + sourceArg);
    }

    // Where the expanded file goes: its restored name beside the source or in a directory
    // named as the target, or the file name typed as the target.
    std::string restored = restoredName(source.entry.dosName, file->missing_char);
    auto unnamed = [&]() {
        if (file->missing_char == 0)
            return fail(sourceArg + " does not record its original name; name the target: EXPAND " + sourceArg +
                        " NEWNAME");
        return fail("The original name of " + sourceArg + " cannot be told; name the target: EXPAND " +
                    sourceArg + " NEWNAME");
    };
    int targetDrive = source.drive;
    Components targetDirectory = source.parentComponents();
    std::vector<std::string> shownDirectory(source.dosComponents.begin(), source.dosComponents.end() - 1);
    std::string name = restored;
    if (args.size() < 2) {
        if (name.empty()) return unnamed();
    } else {
        const std::string& targetArg = args[1];
        Resolved target;
        int te = drives.resolve(targetArg, target);
        targetDrive = target.drive;
        if (te == ERROR_NONE && target.isDirectory()) {
            targetDirectory = target.hostComponents;
            shownDirectory = target.dosComponents;
            if (name.empty()) return unnamed();
        } else if (te == ERROR_NONE) {
            targetDirectory = target.parentComponents();
            shownDirectory.assign(target.dosComponents.begin(), target.dosComponents.end() - 1);
            name = target.entry.dosName;
        } else if (te == ERROR_FILE_NOT_FOUND && !hasWildcards(target.missingName)) {
            targetDirectory = target.hostComponents;
            shownDirectory = target.dosComponents;
            name = newDosName(target.missingName);
            if (name.empty()) return fail("Invalid filename - " + targetArg);
        } else if (te == ERROR_INVALID_DRIVE) {
            return fail(INVALID_DRIVE);
        } else if (te == ERROR_FILE_NOT_FOUND) {
            return fail("Invalid filename - " + targetArg);
        } else {
            return fail(INVALID_DIRECTORY);
        }
    }

    std::vector<DirEntry> existing = drives.list(targetDrive, targetDirectory);
    const DirEntry* there = entryNamed(existing, name);
    std::string targetName = there ? there->hostName : name;
    DriveFs* targetFiles = drives.files(targetDrive);
    if (there) {
        Components targetPath = targetDirectory;
        targetPath.push_back(targetName);
        auto sourceInfo = sourceFiles->stat(source.hostComponents);
        auto targetInfo = targetFiles->stat(targetPath);
        if (sourceInfo && targetInfo && sourceInfo->sameFileAs(*targetInfo)) return fail(ONTO_ITSELF);
    }
    if (there && there->directory) return fail(FILE_CREATION_ERROR);
    if (!drives.writableDirectory(targetDrive, targetDirectory) ||
        (there && (there->readOnly || reachedThroughAlias(*there))))
        return fail(ACCESS_DENIED);
    auto space = targetFiles->freeSpace(targetDirectory);
    if (space && file->length > 0 && *space < static_cast<uint64_t>(file->length)) return fail(INSUFFICIENT_SPACE);

    // Decompress into a file without a name; only a complete file takes the target's name.
    std::unique_ptr<NewFile> out = targetFiles->createFile(targetDirectory);
    if (!out) return fail(errno == ENOSPC ? INSUFFICIENT_SPACE : ACCESS_DENIED);
    system.target = out->fd();
    std::string problem;
    int error = d->extract(d, file.get(), "target");
    struct stat written {};
    bool sized = ::fstat(out->fd(), &written) == 0;
    if (error == MSPACK_ERR_WRITE || error == MSPACK_ERR_OPEN) {
        problem = "Write error";
    } else if (error != MSPACK_ERR_OK || !sized || written.st_size != static_cast<off_t>(file->length)) {
        problem = "Compressed file is damaged - " + sourceArg;
    } else if (int e = out->commit(targetName, 0644); e != 0) {
        problem = e == ENOSPC || e == EDQUOT ? std::string(INSUFFICIENT_SPACE)
                  : e == EIO                 ? std::string("Write error")
                                             : std::string(FILE_CREATION_ERROR);
    }
    if (!problem.empty()) return fail(problem);
    output += source.dosPath() + " expanded to " + dosPathOf(targetDrive, shownDirectory, there ? there->dosName : name) +
              "\n";
    return 0;
}

}  // namespace dos
