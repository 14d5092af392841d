// EXPAND over libmspack's SZDD decompressor. The header gives the uncompressed length and the
// name's last character; the LZSS data has no end marker, so a file cut short decompresses to
// fewer bytes than the header announces, and that is how it is told from a whole one.
#include "platform/dos/messages.h"
#include "platform/dos/expand.h"

#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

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
    if (e != ERROR_NONE || source.isDirectory()) return fail("File not found - " + sourceArg);

    Decompressor decompressor(mspack_create_szdd_decompressor(nullptr));
    if (!decompressor) return fail("Not enough memory");
    msszdd_decompressor* d = decompressor.get();
    OpenedFile file(d, d->open(d, source.host.c_str()));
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
    fs::path targetDirectory = source.host.parent_path();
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
            targetDirectory = target.host;
            shownDirectory = target.dosComponents;
            if (name.empty()) return unnamed();
        } else if (te == ERROR_NONE) {
            targetDirectory = target.host.parent_path();
            shownDirectory.assign(target.dosComponents.begin(), target.dosComponents.end() - 1);
            name = target.entry.dosName;
        } else if (te == ERROR_FILE_NOT_FOUND && !hasWildcards(target.missingName)) {
            targetDirectory = target.host;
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
    fs::path targetPath = targetDirectory / (there ? there->hostName : name);
    std::error_code ec;
    if (there && fs::equivalent(source.host, targetPath, ec) && !ec) return fail(ONTO_ITSELF);
    if (there && there->directory) return fail(FILE_CREATION_ERROR);
    if (!drives.writableDirectory(targetDrive, targetDirectory) || (there && there->readOnly))
        return fail(ACCESS_DENIED);
    auto space = fs::space(targetDirectory, ec);
    if (!ec && file->length > 0 && space.available < static_cast<uintmax_t>(file->length))
        return fail(INSUFFICIENT_SPACE);

    // Decompress under a hidden temporary name; only a complete file takes the target's name.
    std::string temporary = (targetDirectory / ".expand-XXXXXX").string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return fail(errno == ENOSPC ? INSUFFICIENT_SPACE : ACCESS_DENIED);
    ::close(fd);
    std::string problem;
    int error = d->extract(d, file.get(), temporary.c_str());
    uintmax_t written = fs::file_size(temporary, ec);
    if (error == MSPACK_ERR_WRITE || error == MSPACK_ERR_OPEN) {
        problem = "Write error";
    } else if (error != MSPACK_ERR_OK || ec || written != static_cast<uintmax_t>(file->length)) {
        problem = "Compressed file is damaged - " + sourceArg;
    } else {
        ::chmod(temporary.c_str(), 0644);
        if (::rename(temporary.c_str(), targetPath.c_str()) != 0) problem = FILE_CREATION_ERROR;
    }
    if (!problem.empty()) {
        ::unlink(temporary.c_str());
        return fail(problem);
    }
    output += source.dosPath() + " expanded to " + dosPathOf(targetDrive, shownDirectory, there ? there->dosName : name) +
              "\n";
    return 0;
}

}  // namespace dos
