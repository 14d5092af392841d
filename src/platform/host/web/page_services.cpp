// What the page has in place of the host's programs: disk images through the same image
// backend as natively (its tools run by page_tools.cpp), and no print spooler, since a page
// starts no programs. The page hands these to DOS as its backends (web_main.cpp).
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/image_drive.h"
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

}  // namespace

dos::Backends host::web::pageBackends() {
    return dos::Backends{dos::openImageDrive, std::make_shared<NoPrintSpooler>()};
}

#endif  // __EMSCRIPTEN__
