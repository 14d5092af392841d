// The file viewer's line index: whatever the file, loadFileIndex records where every line
// starts (as the text-file reader reads lines of at most 99 characters), up to 5000 lines,
// and after any series of scroll and pan steps the 22 held lines are the consecutive lines the
// view names, each the file's own line, with zeros after its NUL.
// Input: the first byte is the number of keys (up to 63), then one byte per key
// (Up, Down, Left, Right, or a held Down for a long scroll), then the file.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/app.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/system.h"
#include "ui/session.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::fail;

constexpr int KEY_UP = 0x48, KEY_DOWN = 0x50, KEY_LEFT = 0x4B, KEY_RIGHT = 0x4D;

// Feeds the keys of the input one at a time, then Esc; lets virtual time pass.
class KeyHost : public pc::Harness {
public:
    explicit KeyHost(platform::System& machine) : machine_(machine) {}
    void idle() override {
        machine_.advanceVirtual(1'000'000'000 / 70);
        if (++waits_ > 100000) fail("the viewer keeps waiting");
        if (machine_.keyAvailable()) return;
        if (keys.empty()) {
            machine_.pushKey(27, 0x01);
            return;
        }
        machine_.pushKey(0, static_cast<uint8_t>(keys.front()));
        keys.pop_front();
    }
    void reset() { waits_ = 0; }
    std::deque<int> keys;

private:
    platform::System& machine_;
    int waits_ = 0;
};

struct World {
    fs::path disk = fuzz_support::scratchDirectory("viewer");
    platform::System machine{pc::MachineConfig{}};
    KeyHost host{machine};

    World() { fuzz_support::startProgramOn(machine, host, disk); }
};

// The lines the viewer's reader gives (99 characters at most, CR LF as one, Ctrl-Z ends).
struct Line {
    std::string text;
    int32_t start;
};
std::vector<Line> expectedLines(const std::string& bytes) {
    std::vector<Line> lines;
    size_t end = bytes.find('\x1a');
    if (end == std::string::npos) end = bytes.size();
    for (size_t i = 0; i < end;) {
        Line line{{}, static_cast<int32_t>(i)};
        while (i < end && line.text.size() < 99) {
            if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') {
                line.text += '\n';
                i += 2;
                break;
            }
            line.text += bytes[i];
            if (bytes[i++] == '\n') break;
        }
        lines.push_back(line);
    }
    return lines;
}

// The slot holds the line as a string (up to a NUL the line may hold), and zeros after the
// bytes the line was read with.
void checkSlot(int slot, const std::string* line) {
    const char* s = LineSlots[slot];
    const std::string shown = line ? line->substr(0, line->find('\0')) : std::string();
    if (std::memcmp(s, shown.data(), shown.size()) != 0 || s[shown.size()] != 0)
        fail("slot " + std::to_string(slot) + " does not hold its line");
    for (size_t i = line ? line->size() : 0; i < VIEWER_LINE_SIZE; ++i)
        if (s[i] != 0) fail("slot " + std::to_string(slot) + " keeps bytes after its line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) return 0;
    const size_t keyCount = std::min<size_t>(data[0] & 0x3F, size - 1);
    world.host.keys.clear();
    for (size_t k = 0; k < keyCount && world.host.keys.size() < 160; ++k) {
        const uint8_t b = data[1 + k];
        const int key = b % 4 == 0 ? KEY_UP : b % 4 == 1 ? KEY_DOWN : b % 4 == 2 ? KEY_LEFT : KEY_RIGHT;
        // A high bit repeats the key: long scrolls reach the end of a long file.
        for (int n = (b & 0x80) ? 8 * (1 + ((b >> 2) & 7)) : 1; n > 0; --n) world.host.keys.push_back(key);
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1 + keyCount), size - 1 - keyCount);
    fuzz_support::writeFile(world.disk / "F.TXT", bytes);
    world.host.reset();
    RootReadmeMode = 0;
    viewFile("F.TXT", "F._XT");
    if (world.machine.dos().openFileCount() != 0) fail("the viewer left its file open");

    const std::vector<Line> lines = expectedLines(bytes);
    const size_t shown = std::min<size_t>(lines.size(), VIEWER_MAX_LINES);
    if (LastLineIndex != (shown ? shown - 1 : 0)) fail("LastLineIndex is not the last line read");
    for (size_t n = 0; n < shown; ++n)
        if (LinePositions[n] != lines[n].start) fail("line " + std::to_string(n) + " starts elsewhere");
    if (!(PanStart == 0 && PanEnd == 73) && !(PanStart == 12 && PanEnd == 85) && !(PanStart == 25 && PanEnd == 98))
        fail("a pan pair that does not occur");

    // The held window: slot k shows line top + k.
    const long top = LastScroll == SCROLL_UP ? ViewLine : LastScroll == SCROLL_DOWN ? ViewLine - 21 : 0;
    for (int k = 0; k < 22; ++k) {
        const long n = top + k;
        checkSlot(k, n >= 0 && static_cast<size_t>(n) < shown ? &lines[static_cast<size_t>(n)].text : nullptr);
    }
    return 0;
}
