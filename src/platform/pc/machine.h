// The simulated PC: memory map, ports, interrupts, clock, keyboard, mouse, speaker.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/registers.h"
#include "platform/pc/vga.h"
#include "platform/pc/video_bios.h"

namespace dos {
class Dos;
}

namespace pc {

enum class Display { Vga, Cga, Mono, Raw };

struct RomText {
    uint16_t segment;
    uint16_t offset;
    std::string text;
};

struct MachineConfig {
    bool signaturePresent = true;
    uint16_t signatureSegment = 0xC000;
    uint16_t signatureOffset = 0x0040;
    Display display = Display::Vga;
    uint8_t displayBytes[2] = {0x60, 0x11};  // with Display::Raw
    std::vector<RomText> romTexts;
    bool mouse = true;
    int videoMemoryKb = 512;
    uint16_t baseMemoryKb = 639;
    uint16_t extendedMemoryKb = 3072;
    bool emsPresent = false;
    uint16_t emsPages = 0;
    uint8_t emsStatus = 0x00;
    bool fpu = false;
    uint8_t sr09 = 0x00;
    uint8_t sr0a = 0x00;
    uint8_t dccPrimary = 0x08;
    uint8_t dccSecondary = 0x00;
    uint16_t biosSegment = 0xC000;
    int sr0f = -1;  // memory configuration override; -1 = from videoMemoryKb
    // Seconds since 1970 (as local wall-clock time) at start; empty = the host's time.
    std::optional<int64_t> clockStart;
};

// Parses one --machine KEY=VALUE into config; empty string on success, else the problem.
std::string applyMachineSetting(MachineConfig& config, std::string_view setting);

// What the host front end does for the machine.
class Host {
public:
    virtual ~Host() = default;
    // The program waits for input: nothing is in the key buffer (or a button is held).
    // The headless runner applies script commands here; the window waits for an event or a frame.
    virtual void idle() = 0;
    // A speaker tone starts (hz > 0) or stops (hz = 0).
    virtual void tone(int /*hz*/) {}
    // True when the machine clock follows real time (window); false for virtual time.
    virtual bool realTime() const { return false; }
    // Called at every retrace start so a window can present frames.
    virtual void frame() {}
};

// Unwinds the program when it ends (exit status) or is ended by the host.
struct ProgramEnded {
    int status;
};
// Thrown from an idle point when the host asks the program to leave (window closed).
struct HostQuitRequest {};

class Mouse {
public:
    bool present = true;
    int x = 320, y = 240;
    bool left = false;
    uint16_t presses = 0, releases = 0;
    int pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
    int minX = 0, maxX = 639, minY = 0, maxY = 479;

    void moveTo(int nx, int ny);
    void press();
    void release();
    void reset();
};

class Machine {
public:
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Vga& vga() { return *vga_; }
    VideoBios& videoBios() { return *bios_; }
    dos::Dos& dos() { return *dos_; }
    Mouse& mouse() { return mouse_; }

    // Real-mode memory, linear addresses 00000h-FFFFFh (A0000h-AFFFFh is the VGA window).
    uint8_t peek(uint32_t linear);
    void poke(uint32_t linear, uint8_t value);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void interrupt(uint8_t number, Registers& r);

    // Clock: nanoseconds since the machine started; virtual unless the host runs in real time.
    uint64_t nowNs() const;
    void advanceVirtual(uint64_t ns);
    bool inRetrace() const;
    // The wall-clock time of the machine, seconds since 1970 (local time).
    int64_t wallClockSeconds() const;
    uint32_t wallClockNanoFraction() const;

    // Keyboard: BIOS key buffer of (scan << 8 | character).
    void pushKey(uint8_t character, uint8_t scan);
    bool keyAvailable() const { return !keys_.empty(); }
    size_t keysQueued() const { return keys_.size(); }
    // DOS 08h: blocks (through idle points) until a key; an extended key gives 0, then the scan code.
    uint8_t readKeyDos();
    // The whole key (scan << 8 | character), blocking through idle points.
    uint16_t readKeyBios();
    bool dosKeyPending() const { return pendingScan_.has_value() || !keys_.empty(); }

    // Standard output of DOS programs: the host's standard output and the console,
    // nowhere while video addressing is off in mode 12h.
    void standardOutput(std::string_view text);
    // The console's text position moved to row: the host's standard output starts a new line
    // when the row changes, so what it shows reads like the text screen.
    void noteTextPosition(int row);
    void setStandardOutputSink(std::function<void(std::string_view)> sink) { stdoutSink_ = std::move(sink); }

    // One line of the trace file ("mode 12h", "tone 1000", "command ...", "exit 0").
    void trace(const std::string& line);
    void setTraceSink(std::function<void(const std::string&)> sink) { traceSink_ = std::move(sink); }

    void setHost(Host* host) { host_ = host; }
    Host* host() { return host_; }
    // An idle point: the program waits for input.
    void idle();
    // Ends the program (the exit status travels up as ProgramEnded).
    [[noreturn]] void terminate(int status);

    // Number of idle points reached so far (the headless watchdog reads it).
    uint64_t idleCount() const { return idleCount_.load(); }

private:
    void interrupt16(Registers& r);
    void interrupt21(Registers& r);
    void interrupt33(Registers& r);
    void interrupt67(Registers& r);
    void speakerChanged();
    void buildRom();

    MachineConfig config_;
    std::vector<uint8_t> memory_;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<VideoBios> bios_;
    std::unique_ptr<dos::Dos> dos_;
    Mouse mouse_;
    std::deque<uint16_t> keys_;
    std::optional<uint8_t> pendingScan_;
    Host* host_ = nullptr;
    uint64_t virtualNs_ = 0;
    uint64_t realStartNs_ = 0;
    int64_t wallStart_ = 0;
    std::atomic<uint64_t> idleCount_{0};
    bool lastStatusRetrace_ = false;
    int stdoutRow_ = 1;
    bool stdoutLineStart_ = true;
    uint64_t lastFrame_ = 0;
    // timer channel 2 and port 61h
    uint16_t timerDivisor_ = 0;
    uint8_t timerLatch_ = 0;
    bool timerLowNext_ = true;
    uint8_t port61_ = 0x00;
    int toneHz_ = 0;
    std::function<void(std::string_view)> stdoutSink_;
    std::function<void(const std::string&)> traceSink_;
};

// The machine the program's services reach. Set by the host before the program starts.
Machine& currentMachine();
void setCurrentMachine(Machine* machine);

}  // namespace pc
