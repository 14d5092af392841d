// What the page has in place of the host's programs: there are no subprocesses in a page, so
// no mtools to read disk images with and no print spooler.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/image_fs.h"
#include "platform/dos/interpreter.h"

namespace fs = std::filesystem;

namespace dos {

// No mtools in a page: a disk image cannot be mounted there.
std::shared_ptr<DriveFs> openImageDrive(const ImageName& wanted, std::string& error) {
    error = "the disk image '" + wanted.file.string() +
            "' cannot be read in the page: load a folder with the disk's files instead";
    return nullptr;
}

// No printer: PRINT says so.
fs::path findPrintSpooler() { return {}; }

int runPrintSpooler(const fs::path&, int, std::string&) { return -1; }
int runPrintSpoolerOnData(const fs::path&, std::string_view, std::string&) { return -1; }

}  // namespace dos

#endif  // __EMSCRIPTEN__
