// What DOS hands to the host for the work it cannot do itself: opening a disk image as a drive
// and printing. The composition root gives DOS one of each; a front end without subprocesses
// (the web page) gives its own.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/drive_backend.h"
#include "platform/dos/image_drive.h"

namespace dos {

// Opens the FAT volume of a disk image as a drive; nullptr with a one-line message in error
// when it cannot be mounted.
using ImageOpener = std::function<std::shared_ptr<DriveBackend>(const ImageName& wanted, std::string& error)>;

// The host's print spooler.
class PrintSpooler {
public:
    virtual ~PrintSpooler() = default;
    // The spooler's program; empty when the host has none.
    virtual std::filesystem::path find() const = 0;
    // Hands the spooler the open file (read from its start) on its standard input, never a
    // path; its exit status (or -1 when it could not start), with whatever it printed in output.
    virtual int printFile(const std::filesystem::path& spooler, int file, std::string& output) const = 0;
    // The spooler with data on its standard input (what goes to PRN); as above.
    virtual int printData(const std::filesystem::path& spooler, std::string_view data, std::string& output) const = 0;
};

struct Backends {
    ImageOpener openImage;
    std::shared_ptr<const PrintSpooler> printer;
};

// The native host's: disk images through mtools (image_drive.cpp), the print spooler lp on PATH
// (print_spooler.cpp).
Backends hostBackends();

}  // namespace dos
