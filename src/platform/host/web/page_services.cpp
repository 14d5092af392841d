// What the page has in place of the host's programs: there are no subprocesses in a page, so
// no mtools to read disk images with and no print spooler.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos/disk_image.h"
#include "platform/dos/interpreter.h"

namespace fs = std::filesystem;

namespace dos {

void removeReadOnlyTree(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

ExtractedDisk& ExtractedDisk::operator=(ExtractedDisk&& other) noexcept {
    if (this != &other) {
        remove();
        folder_ = std::move(other.folder_);
        other.folder_.clear();
    }
    return *this;
}

void ExtractedDisk::remove() {
    removeReadOnlyTree(folder_);
    folder_.clear();
}

std::string extractDiskImage(const fs::path& image, fs::path& folder) {
    folder.clear();
    return "the disk image '" + image.string() +
           "' cannot be read in the page: load a folder with the disk's files instead";
}

// No printer: PRINT says so.
fs::path findPrintSpooler() { return {}; }

int runPrintSpooler(const fs::path&, const fs::path&, std::string&) { return -1; }
int runPrintSpoolerOnData(const fs::path&, std::string_view, std::string&) { return -1; }

// The bytes of a device read as a file (NUL, CON): an unnamed file of the page's memory file
// system, which has no memfd_create.
Fd memoryFile(std::string_view data) {
    char name[] = "/tmp/dos-device-XXXXXX";
    Fd file(::mkstemp(name));
    if (!file) return file;
    ::unlink(name);
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(file.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fd();
        done += static_cast<size_t>(n);
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0) return Fd();
    return file;
}

}  // namespace dos

#endif  // __EMSCRIPTEN__
