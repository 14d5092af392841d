// DOS paths and their mapping onto a drive: whatever the path, what it maps onto stays inside
// the drive's root, and changing directory, opening and searching never reach outside.
// Drive C: holds a small tree with links leading out of it (see fuzz_support.h); D: is a second,
// empty drive. Each input line is one request; its first character chooses which:
//   c PATH   change directory        o PATH   open as text, read a line, close
//   f PATH   find first and next     d X      select drive X (A-Z)
//   anything else: hostPath of the whole line, for a new file and for an existing one.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

struct World {
    fs::path top = fuzz_support::scratchDirectory("paths");
    fs::path c = top / "drive";
    fs::path d = top / "d2";
    fs::path outside = top / "outside";
    platform::System machine{pc::MachineConfig{}};

    World() {
        fs::create_directories(c);
        fs::create_directories(d);
        fuzz_support::buildOutsideTree(outside);
        fuzz_support::buildDriveTree(c, outside);
    }
    bool insideADrive(const fs::path& p) const { return fuzz_support::inside(p, c) || fuzz_support::inside(p, d); }
};

void checkCurrentDirectory(World& w, dos::Dos& dos) {
    char buffer[80];
    std::memset(buffer, 0x55, sizeof buffer);
    for (int drive : {0, 3, 4}) {
        if (dos.getCurrentDirectory(drive, buffer) != 0) continue;
        if (std::memchr(buffer, 0, 64) == nullptr) fail("current directory longer than 63 characters");
    }
    fs::path here = dos.hostPath(".", true);
    if (here.empty() || !w.insideADrive(here)) fail("the current directory maps outside: " + here.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    dos::Dos& dos = world.machine.dos();
    // Every input starts on C:\ with D:\ as D's current directory.
    if (!dos.mount('C', world.c).empty() || !dos.mount('D', world.d).empty()) fail("mount");
    dos.selectDrive(2);

    for (const std::string& line : fuzz_support::splitLines(data, size, 24)) {
        const std::string rest = line.empty() ? std::string() : line.substr(1);
        const char op = line.empty() ? 0 : line[0];
        if (op == 'c') {
            dos.changeDirectory(rest.c_str());
            checkCurrentDirectory(world, dos);
        } else if (op == 'o') {
            const auto before = fuzz_support::openFiles();
            int handle = dos.openText(rest.c_str());
            if (handle >= 0) {
                for (const auto& f : fuzz_support::openFiles()) {
                    if (before.count(f)) continue;
                    fs::path target = f.substr(f.find('=') + 1);
                    // A device read as a file (NUL, CON) is an unnamed file in memory.
                    if (target.string().rfind("/memfd:", 0) == 0) continue;
                    if (!world.insideADrive(target)) fail("opened outside the drive: " + target.string());
                }
                char text[100];
                dos.readLine(handle, text, sizeof text);
                dos.close(handle);
            }
            if (dos.openFileCount() != 0) fail("a file stayed open");
        } else if (op == 'f') {
            FindRecord record{};
            int found = dos.findFirst(rest.c_str(), 0x16, &record);
            for (int n = 0; found == 0 && n < 64; ++n) {
                std::string name(record.name, strnlen(record.name, sizeof record.name));
                if (name.empty() || name.find_first_of("\\/:") != std::string::npos)
                    fail("find gave a name with a separator: " + name);
                found = dos.findNext(&record);
            }
        } else if (op == 'd' && !rest.empty()) {
            dos.selectDrive((static_cast<unsigned char>(rest[0]) | 0x20) - 'a');
            checkCurrentDirectory(world, dos);
        } else {
            for (bool mustExist : {false, true}) {
                fs::path p = dos.hostPath(line, mustExist);
                if (!p.empty() && !world.insideADrive(p)) fail("'" + line + "' maps outside the drive: " + p.string());
            }
        }
    }
    return 0;
}
