// EXPAND: whatever the compressed file, decompressing it never crashes, writes nothing but its
// one target inside drive C:, leaves no temporary file and no open file; and the name restored
// from any name and recorded character is empty or a plain DOS name without separators.
// Input: the first byte is the character recorded for restoredName, then up to 12 bytes of a
// name up to the first NUL, then the file (SZDD or not), stored as C:\IN._ and C:\IN.TX_.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/dos/expand.h"
#include "platform/pc/machine.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

struct World {
    fs::path top = fuzz_support::scratchDirectory("expand");
    fs::path c = top / "drive";
    fs::path outside = top / "outside";
    std::map<std::string, std::string> outsideBefore;
    platform::System machine{pc::MachineConfig{}};

    World() {
        fuzz_support::buildOutsideTree(outside);
        outsideBefore = fuzz_support::snapshot(outside);
        machine.setStandardOutputSink([](std::string_view) {});
    }
};

void checkRestoredName(const std::string& name) {
    if (name.empty()) return;
    if (name.size() > 12) fail("restored name longer than 8.3: " + name);
    if (name.find_first_of("\\/:*?\"<>| ") != std::string::npos) fail("restored name with a separator: " + name);
    const size_t dot = name.find('.');
    if (dot == 0 || (dot != std::string::npos &&
                     (dot > 8 || name.size() - dot - 1 > 3 || name.find('.', dot + 1) != std::string::npos)))
        fail("restored name is not 8.3: " + name);
    if (dot == std::string::npos && name.size() > 8) fail("restored name is not 8.3: " + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const char recorded = static_cast<char>(data[0]);
    size_t at = 1;
    std::string name;
    while (at < size && data[at] != 0 && name.size() < 12) name += static_cast<char>(data[at++]);
    if (at < size && data[at] == 0) ++at;
    const std::string file(reinterpret_cast<const char*>(data + at), size - at);

    checkRestoredName(dos::restoredName(name, recorded));
    checkRestoredName(dos::restoredName(name + "._", recorded));

    std::error_code ec;
    fs::remove_all(world.c, ec);
    fs::create_directories(world.c / "SUB");
    fuzz_support::writeFile(world.c / "IN._", file);
    fuzz_support::writeFile(world.c / "IN.TX_", file);
    dos::Dos& dos = world.machine.dos();
    if (!dos.mount('C', world.c).empty()) fail("mount");
    dos.selectDrive(2);
    const auto openBefore = fuzz_support::openFiles();

    const struct {
        const char* line;
        const char* target;  // the only new file it may write (relative to C:)
    } runs[] = {
        {"expand in._ c:\\sub\\named", "SUB/NAMED"},
        {"expand in.tx_ sub", nullptr},
        {"expand c:\\in._", nullptr},
    };
    for (const auto& run : runs) {
        auto before = fuzz_support::snapshot(world.c);
        const int status = dos.runCommandLine(run.line);
        dos.settle();  // what it wrote lands, as when the program next waits
        auto after = fuzz_support::snapshot(world.c);
        for (const auto& [entry, what] : before) {
            auto found = after.find(entry);
            if (found == after.end()) fail(std::string(run.line) + " removed " + entry);
            if (found->second != what && (!run.target || entry != run.target))
                fail(std::string(run.line) + " changed " + entry);
        }
        for (const auto& [entry, what] : after) {
            if (before.count(entry)) continue;
            if (status != 0) fail(std::string(run.line) + " failed but left " + entry);
            if (run.target && entry != run.target) fail(std::string(run.line) + " wrote " + entry);
            if (!run.target && entry.find('/') != std::string::npos && entry.rfind("SUB/", 0) != 0)
                fail(std::string(run.line) + " wrote " + entry);
        }
    }
    if (fuzz_support::snapshot(world.outside) != world.outsideBefore) fail("something outside drive C: changed");
    if (fuzz_support::openFiles() != openBefore) fail("a host file stayed open");
    if (dos.openFileCount() != 0) fail("a DOS file stayed open");
    return 0;
}
