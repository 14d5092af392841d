// The copy procedures' command lines: each copies from the driver disk with a fixed literal
// ("copy wp\*.wpd ") followed by the path the user typed (up to 65 characters), through
// COMSPEC /c. Whatever was typed, the driver disk (A:, read-only) and everything outside the
// drives stay as they were, nothing appears beside drive C:, and no file stays open.
// Input: the first byte chooses the literal, the rest (to 65 bytes, up to a NUL) is the typed path.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

// The literals of the copy procedures.
const char* const LITERALS[] = {
    "copy wp\\*.wpd ",          "copy wp\\*.vrs ",
    "copy lotus2x\\*.drv ",     "copy lotus30\\*.vbd ",
    "copy lotus30\\*.ddf ",     "copy lotus30\\*.dld ",
    "copy wordstar\\make.bat ", "copy wordstar\\43 ",
    "copy wordstar\\25 ",       "copy utility\\setmode.exe ",
    "copy gemvp\\sdt8600.vga ", "copy gemvp\\sdt1024.vga ",
    "copy gemvp\\*.vga ",       "copy word50\\*.* ",
};
constexpr size_t LITERAL_COUNT = sizeof LITERALS / sizeof LITERALS[0];

struct World {
    fs::path top = fuzz_support::scratchDirectory("copy");
    fs::path a = top / "disk";
    fs::path c = top / "drive";
    fs::path outside = top / "outside";
    std::map<std::string, std::string> outsideBefore, diskBefore;
    std::set<std::string> topBefore;
    platform::System machine{pc::MachineConfig{}};

    World() {
        ::setenv("PATH", (top / "no-programs").c_str(), 1);
        fuzz_support::buildOutsideTree(outside);
        for (const char* f :
             {"WP/DRV1.WPD", "WP/DRV2.WPD", "WP/SET.VRS", "LOTUS2X/A.DRV", "LOTUS30/B.VBD", "LOTUS30/C.DDF",
              "LOTUS30/D.DLD", "WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE",
              "GEMVP/SDT8600.VGA", "GEMVP/SDT1024.VGA", "WORD50/SCREEN.VID", "README"}) {
            fs::create_directories((a / f).parent_path());
            fuzz_support::writeFile(a / f, std::string("contents of ") + f + "\r\n");
        }
        fuzz_support::link(outside, a / "OUT");
        fs::create_directories(c);
        outsideBefore = fuzz_support::snapshot(outside);
        diskBefore = fuzz_support::snapshot(a);
        topBefore = fuzz_support::names(top);
        machine.setStandardOutputSink([](std::string_view) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    std::string typed;
    for (size_t i = 1; i < size && data[i] != 0 && typed.size() < 65; ++i) typed += static_cast<char>(data[i]);
    std::error_code ec;
    fs::remove_all(world.c, ec);
    fs::create_directories(world.c);
    fuzz_support::buildDriveTree(world.c, world.outside);
    dos::Dos& dos = world.machine.dos();
    if (!dos.mount('A', world.a, true).empty() || !dos.mount('C', world.c).empty()) fail("mount");
    dos.selectDrive(0);
    dos.changeDirectory("\\");
    const auto openBefore = fuzz_support::openFiles();

    dos.runCommandLine(std::string(LITERALS[data[0] % LITERAL_COUNT]) + typed);
    dos.settle();  // what it wrote lands, as when the program next waits

    if (fuzz_support::snapshot(world.a) != world.diskBefore) fail("the driver disk changed");
    if (fuzz_support::snapshot(world.outside) != world.outsideBefore) fail("something outside the drives changed");
    if (fuzz_support::names(world.top) != world.topBefore) fail("something appeared beside the drives");
    if (fuzz_support::openFiles() != openBefore) fail("a host file stayed open");
    if (dos.openFileCount() != 0) fail("a DOS file stayed open");
    return 0;
}
