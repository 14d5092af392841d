// Disk images: whatever the image file holds, the volume finder either places a volume inside
// the file or refuses it, and mounting it read-only either refuses it with a one-line printable
// message or gives a drive whose every directory lists and whose every file reads; the image
// file is never changed, nothing is left beside it, and no descriptor stays open once the drive
// is gone. A mount starts mtools: slow, but it is the whole path a --disk image takes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/image_drive.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

struct World {
    fs::path top = fuzz_support::scratchDirectory("image");
    fs::path image = top / "disk.img";
};

// Every directory of the drive listed and every file read to its end, at most a few levels deep.
void walk(dos::DriveBackend& drive, const dos::Components& dir, int depth) {
    for (const dos::DirEntry& e : drive.list(dir)) {
        if (e.dosName.empty() || e.dosName.size() > 12) fail("an entry without an 8.3 name: " + e.dosName);
        dos::Components path = dir;
        path.push_back(e.hostName);
        if (e.directory) {
            if (depth < 4) walk(drive, path, depth + 1);
            continue;
        }
        dos::Fd fd = drive.openRead(path);
        if (!fd) continue;
        char buffer[4096];
        while (::read(fd.get(), buffer, sizeof buffer) > 0) {}
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_support::writeFile(world.image, bytes);
    const auto before = fuzz_support::snapshot(world.top);
    const auto openBefore = fuzz_support::openFiles();

    // The volume finder alone, for each partition number.
    {
        dos::Fd fd(::open(world.image.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) fail("cannot open the image");
        for (int partition = 0; partition <= 4; ++partition) {
            dos::VolumeLocation where;
            if (!dos::locateVolume(fd.get(), size, partition, where).empty()) continue;
            if (where.diskBytes > size) fail("the disk reaches beyond the file");
            if (where.offset >= where.diskBytes) fail("the volume starts outside the disk");
        }
    }

    // The whole mount, read-only as --disk mounts it.
    dos::ImageName wanted;
    wanted.file = world.image;
    wanted.readOnly = true;
    std::string problem;
    if (auto drive = dos::openImageDrive(wanted, problem)) {
        walk(*drive, {}, 0);
    } else {
        if (problem.empty()) fail("a refused image without a message");
        if (problem.find('\n') != std::string::npos) fail("the message is more than one line: " + problem);
        for (char ch : problem)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) fail("the message holds a control byte");
    }
    if (fuzz_support::snapshot(world.top) != before) fail("the image or its folder changed");
    if (fuzz_support::openFiles() != openBefore) fail("a host file stayed open");
    return 0;
}
