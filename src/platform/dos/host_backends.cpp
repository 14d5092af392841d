// The native host's backends: disk images through mtools, printing through lp.
#include "platform/dos/backends.h"
#include "platform/dos/print_spooler.h"

namespace dos {

namespace {

// Forwards the PrintSpooler interface to free functions and keeps no state of its own, so one
// instance can serve several holders.
class HostPrintSpooler : public PrintSpooler {
public:
    std::filesystem::path find() const override { return findPrintSpooler(); }
    int printFile(const std::filesystem::path& spooler, int file, std::string& output) const override {
        return runPrintSpooler(spooler, file, output);
    }
    // The view owns nothing: its bytes must outlive this call.
    int printData(const std::filesystem::path& spooler, std::string_view data, std::string& output) const override {
        return runPrintSpoolerOnData(spooler, data, output);
    }
};

}  // namespace

// Hands over openImageDrive uncalled, so no image is opened or locked here; each call makes a new
// spooler.
Backends hostBackends() { return Backends{openImageDrive, std::make_shared<HostPrintSpooler>()}; }

}  // namespace dos
