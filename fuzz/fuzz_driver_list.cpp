// The driver lists read from the root README: whatever the README holds, showDriverList draws
// only inside the main panel (10,9)-(623,444), keeps the graphics mode, closes the file and
// returns. Input: the first byte chooses the list (bit 0: available 0, compatible 1), the rest
// is the README.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/system.h"
#include "ui/session.h"
#include "viewer/driver_list.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

// Answers every wait with Esc; counts the waits.
class EscHost : public pc::Harness {
public:
    explicit EscHost(platform::System& machine) : machine_(machine) {}
    void idle() override {
        machine_.advanceVirtual(1'000'000'000 / 70);
        if (++waits_ > 10000) fail("the driver list keeps waiting");
        if (!machine_.keyAvailable()) machine_.pushKey(27, 0x01);
    }
    void reset() { waits_ = 0; }

private:
    platform::System& machine_;
    int waits_ = 0;
};

struct World {
    fs::path disk = fuzz_support::scratchDirectory("lists");
    platform::System machine{pc::MachineConfig{}};
    EscHost host{machine};

    World() { fuzz_support::startProgramOn(machine, host, disk); }
};

bool inMainPanel(int x, int y) { return x >= 10 && x <= 623 && y >= 9 && y <= 444; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    fuzz_support::writeFile(world.disk / "README", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    world.host.reset();
    pc::Vga& vga = world.machine.vga();
    std::vector<uint8_t> before(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) before[y * 640 + x] = vga.pixel(x, y);

    showDriverList(static_cast<int16_t>(data[0] & 1));

    if (vga.mode() != 0x12) fail("the graphics mode was left");
    if (world.machine.dos().openFileCount() != 0) fail("the README stayed open");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!inMainPanel(x, y) && vga.pixel(x, y) != before[y * 640 + x])
                fail("drawn outside the main panel at " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}
