// Disk images: whatever the image file holds, extractDiskImage either refuses it with a one-line
// printable message and leaves nothing behind in TMPDIR, or gives a folder inside TMPDIR that
// holds only plain read-only files and folders; removing it leaves TMPDIR as it was, and the
// image file itself is never changed. Each run starts mtools three times: slow, but it is the
// whole path a --disk image takes.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/disk_image.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

struct World {
    fs::path top = fuzz_support::scratchDirectory("image");
    fs::path tmp = top / "tmp";
    fs::path image = top / "disk.img";
    World() {
        fs::create_directories(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_support::writeFile(world.image, bytes);
    const auto imageBefore = fuzz_support::snapshot(world.top)["disk.img"];
    const auto openBefore = fuzz_support::openFiles();

    fs::path folder;
    const std::string problem = dos::extractDiskImage(world.image, folder);
    if (problem.empty()) {
        if (folder.empty() || !fs::is_directory(folder)) fail("no folder for an accepted image");
        if (!fuzz_support::inside(folder, world.tmp)) fail("the folder is outside TMPDIR: " + folder.string());
        for (const auto& [entry, what] : fuzz_support::snapshot(folder)) {
            const unsigned mode = static_cast<unsigned>(std::stoul(what.substr(0, what.find(':'))));
            if (!S_ISREG(mode) && !S_ISDIR(mode)) fail("the extracted tree holds a special entry: " + entry);
            if (mode & 0222) fail("an extracted entry is writable: " + entry);
        }
        dos::ExtractedDisk holder(folder);
    } else {
        if (!folder.empty()) fail("a refused image still gives a folder");
        if (problem.find('\n') != std::string::npos) fail("the message is more than one line: " + problem);
        for (char ch : problem)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) fail("the message holds a control byte");
    }
    if (!fuzz_support::names(world.tmp).empty()) fail("something stayed in TMPDIR");
    if (fuzz_support::snapshot(world.top)["disk.img"] != imageBefore) fail("the image file changed");
    if (fuzz_support::openFiles() != openBefore) fail("a host file stayed open");
    return 0;
}
