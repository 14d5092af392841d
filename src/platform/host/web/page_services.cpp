// What the page has in place of the host's programs: there are no subprocesses in a page, so
// no mtools to read disk images with and no print spooler. The page hands these to DOS as its
// backends (web_main.cpp).
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host/web/page_main.h"

namespace fs = std::filesystem;

namespace {

// No printer: PRINT says so, PRN is not ready.
class NoPrintSpooler : public dos::PrintSpooler {
public:
    fs::path find() const override { return {}; }
    int printFile(const fs::path&, int, std::string&) const override { return -1; }
    int printData(const fs::path&, std::string_view, std::string&) const override { return -1; }
};

// No mtools in a page: a disk image cannot be mounted there.
std::shared_ptr<dos::DriveFs> openNoImage(const dos::ImageName& wanted, std::string& error) {
    error = "the disk image '" + wanted.file.string() +
            "' cannot be read in the page: load a folder with the disk's files instead";
    return nullptr;
}

}  // namespace

dos::Backends host::web::pageBackends() { return dos::Backends{openNoImage, std::make_shared<NoPrintSpooler>()}; }

#endif  // __EMSCRIPTEN__
