// What the page has in place of the host's programs: there are no subprocesses in a page, so
// no print spooler (the image tools have a runner of the page's own, page_tools.cpp).
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/interpreter.h"

namespace fs = std::filesystem;

namespace dos {

// No printer: PRINT says so.
fs::path findPrintSpooler() { return {}; }

int runPrintSpooler(const fs::path&, const fs::path&, std::string&) { return -1; }
int runPrintSpoolerOnData(const fs::path&, std::string_view, std::string&) { return -1; }

}  // namespace dos

#endif  // __EMSCRIPTEN__
