// The command interpreter's line parser: whatever the lines, no crash, and whatever COPY, DEL,
// MD, RD and the rest do on drive C:, nothing outside it changes. C: is rebuilt for every input
// (the tree of fuzz_support.h, links leading out included); DEL's "Are you sure" is answered Y.
// Each input line is one command line, as COMSPEC /c would get it.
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

// Answers the keys the interpreter waits for in turn with Y, Enter, Enter, Ctrl-Z, Enter and
// Ctrl-C: a yes to DEL's question, an empty line to DATE's and TIME's, the end of COPY CON's
// text, a break for MORE; whatever waits past that many answers waits for good.
class YesHost : public pc::Harness {
public:
    explicit YesHost(pc::Machine& machine) : machine_(machine) {}
    void idle() override {
        static constexpr uint8_t ANSWERS[][2] = {{'Y', 0x15},  {13, 0x1C}, {13, 0x1C},
                                                 {0x1A, 0x2C}, {13, 0x1C}, {3, 0x2E}};
        if (++waits_ > 256) fail("the interpreter keeps waiting for keys");
        const auto& key = ANSWERS[(waits_ - 1) % (sizeof ANSWERS / sizeof ANSWERS[0])];
        machine_.pushKey(key[0], key[1]);
    }
    void reset() { waits_ = 0; }

private:
    pc::Machine& machine_;
    int waits_ = 0;
};

struct World {
    fs::path top = fuzz_support::scratchDirectory("interp");
    fs::path c = top / "drive";
    fs::path outside = top / "outside";
    std::map<std::string, std::string> outsideBefore;
    std::set<std::string> topBefore;
    platform::System machine{pc::MachineConfig{}};
    YesHost host{machine};

    World() {
        // No print spooler is ever started from here.
        ::setenv("PATH", (top / "no-programs").c_str(), 1);
        fuzz_support::buildOutsideTree(outside);
        fs::create_directories(c);
        outsideBefore = fuzz_support::snapshot(outside);
        topBefore = fuzz_support::names(top);
        machine.setHarness(&host);
        machine.setStandardOutputSink([](std::string_view) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    std::error_code ec;
    fs::remove_all(world.c, ec);
    fs::create_directories(world.c);
    fuzz_support::buildDriveTree(world.c, world.outside);
    dos::Dos& dos = world.machine.dos();
    if (!dos.mount('C', world.c).empty()) fail("mount");
    dos.selectDrive(2);
    world.host.reset();
    const auto openBefore = fuzz_support::openFiles();

    for (const std::string& line : fuzz_support::splitLines(data, size, 16)) dos.runCommandLine(line);
    dos.settle();  // the lines' files land together, as when the program next waits

    if (fuzz_support::snapshot(world.outside) != world.outsideBefore) fail("something outside drive C: changed");
    if (fuzz_support::names(world.top) != world.topBefore) fail("something appeared beside drive C:");
    if (fuzz_support::openFiles() != openBefore) fail("a host file stayed open");
    if (dos.openFileCount() != 0) fail("a DOS file stayed open");
    return 0;
}
