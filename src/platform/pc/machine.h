// The simulated PC's hardware: the devices, the port and interrupt dispatch tables that reach
// them, the clock, standard output and the trace. Software runs on it by installing itself: the
// firmware and drivers (platform/firmware/) and DOS attach their interrupt handlers and hooks
// here, and the machine knows none of them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/fonts.h"
#include "platform/pc/machine_config.h"
#include "platform/pc/memory_map.h"
#include "platform/pc/registers.h"
#include "platform/pc/speaker.h"
#include "platform/pc/vga.h"

namespace pc {

// The machine's harness: what the front end it runs in (window, page, headless script) does
// for it.
class Harness {
public:
    virtual ~Harness() = default;
    // The program waits for input: nothing is in the key buffer (or a button is held).
    // The headless runner applies script commands here; the window waits for an event or a frame.
    virtual void idle() = 0;
    // A speaker tone starts (hz > 0) or stops (hz = 0).
    virtual void tone(int /*hz*/) {}
    // True when the machine clock follows real time (window); false for virtual time.
    virtual bool realTime() const { return false; }
    // Called at every retrace start so a window can present frames.
    virtual void frame() {}
    // Asked when a retrace wait would have to wait: true lets the retrace come at once, for
    // input waits or the picture has changed since it was last shown. Nothing a program can
    // see counts retraces; the clock goes on at its own rate either way.
    virtual bool retraceMayComeEarly() { return false; }
    // A real-time wait for the retrace of ns nanoseconds; the host may end it early (input
    // came), after which the machine asks retraceMayComeEarly again.
    virtual void waitRealTime(uint64_t ns);
};

// The pointing device as the host moves it. Its driver, once installed, hears every report;
// without one the reports go nowhere, as a mouse without a driver.
class PointingDevice {
public:
    virtual ~PointingDevice() = default;
    virtual void moveTo(int /*x*/, int /*y*/) {}
    virtual void press() {}
    virtual void release() {}
};

// Software the machine keeps a place for, so that what runs later finds what was installed
// before it (as a program finds a resident service through its vector). The machine only
// holds the pointers; it never calls through them.
enum class Resident : uint8_t {
    Firmware,         // the ROM BIOS and the drivers loaded at start
    OperatingSystem,  // DOS
    Count,
};

// Unwinds the program when it ends (exit status) or is ended by the host.
struct ProgramEnded {
    int status;
};
// Thrown from an idle point when the host asks the program to leave (window closed).
struct QuitRequest {};

class Machine {
public:
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Vga& vga() { return *vga_; }
    MemoryMap& memoryMap() { return *memory_; }
    TimerSpeaker& speaker() { return *speaker_; }
    // The mouse as the host reports it; its driver hears it (setMouseDriver).
    PointingDevice& mouse() { return mouseDriver_ ? *mouseDriver_ : noMouseDriver_; }

    // Real-mode memory, linear addresses 00000h-FFFFFh (A0000h-AFFFFh is the VGA window).
    // These and the ports are defined below: the program's every access comes through them.
    uint8_t peek(uint32_t linear) { return memory_->peek(linear); }
    void poke(uint32_t linear, uint8_t value) { memory_->poke(linear, value); }
    // Low byte at linear, high byte at the next address, as one word access.
    uint16_t peekWord(uint32_t linear) { return memory_->peekWord(linear); }
    void pokeWord(uint32_t linear, uint16_t value) { memory_->pokeWord(linear, value); }
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    // Low byte to port, high byte to port + 1.
    void outWord(uint16_t port, uint16_t value) {
        out(port, static_cast<uint8_t>(value));
        out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
    // Clears the carry, then hands the registers to the interrupt's handler; an interrupt
    // without one returns with the registers as they came.
    void interrupt(uint8_t number, Registers& r);

    // Clock: nanoseconds since the machine started; virtual unless the host runs in real time.
    uint64_t nowNs() const;
    void advanceVirtual(uint64_t ns);
    bool inRetrace() const;
    // The wall-clock time of the machine, seconds since 1970 (local time).
    int64_t wallClockSeconds() const;
    uint32_t wallClockNanoFraction() const;

    // A keystroke from the host's keyboard (character, scan code), handed to the keyboard
    // BIOS's keystroke handler (its interrupt 09h); without one the key is lost.
    void pushKey(uint8_t character, uint8_t scan) {
        if (keystroke_) keystroke_(character, scan);
    }

    // Standard output of DOS programs: the host's standard output and the console,
    // nowhere while video addressing is off in mode 12h.
    // The host's standard output gets the text as UTF-8 with control characters shown as their
    // glyphs (TerminalText), so nothing written can act on the host's terminal.
    void standardOutput(std::string_view text);
    // The bell of DOS direct console output: the console's bell, and the host terminal's.
    void standardOutputBell();
    // The line editor takes back the character it echoed last: "\b \b" to the console and the
    // host terminal alike.
    void standardOutputErase();
    // The console's text position moved to row: the host's standard output starts a new line
    // when the row changes, so what it shows reads like the text screen.
    void noteTextPosition(int row);
    void setStandardOutputSink(std::function<void(std::string_view)> sink) { stdoutSink_ = std::move(sink); }

    // One line of the trace file ("mode 12h", "tone 1000", "command ...", "exit 0").
    void trace(const std::string& line);
    void setTraceSink(std::function<void(const std::string&)> sink) { traceSink_ = std::move(sink); }

    // ---- where installed software attaches itself

    // From now on the interrupt's handler (an empty one takes it back: the registers return
    // as they came).
    using InterruptHandler = std::function<void(Registers&)>;
    void attachInterrupt(uint8_t number, InterruptHandler handler);
    // The video BIOS's teletype, which standard output writes the console through.
    void setConsole(std::function<void(uint8_t)> console) { console_ = std::move(console); }
    void setKeystrokeHandler(std::function<void(uint8_t, uint8_t)> handler) { keystroke_ = std::move(handler); }
    // The mouse driver; nullptr takes it away.
    void setMouseDriver(PointingDevice* driver) { mouseDriver_ = driver; }
    // A step run at every idle point and when the program ends, before the host's idle (DOS
    // makes final what the command lines since the last one wrote). The number takes it back.
    size_t addIdleHook(std::function<void()> hook);
    void removeIdleHook(size_t number);
    void setResident(Resident slot, void* software) { residents_[static_cast<size_t>(slot)] = software; }
    void* resident(Resident slot) const { return residents_[static_cast<size_t>(slot)]; }

    void setHarness(Harness* harness) { harness_ = harness; }
    Harness* harness() { return harness_; }
    // An idle point: the program waits for input.
    void idle();
    // Ends the program (the exit status travels up as ProgramEnded).
    [[noreturn]] void terminate(int status);

    // Number of idle points reached so far.
    uint64_t idleCount() const { return idleCount_.load(); }
    // A step of work done: DOS operations (a file opened, listed, written, a line of output)
    // call it, and each idle point counts as one. The headless watchdog takes a count that
    // stands still for long as a hang.
    void noteProgress() { progress_.fetch_add(1, std::memory_order_relaxed); }
    uint64_t progressCount() const { return progress_.load(std::memory_order_relaxed); }

private:
    // What answers a port, and an interrupt: the dispatch tables the devices are attached to.
    enum class PortDevice : uint8_t {
        EmptyBus,     // reads FFh, ignores writes
        Vga,          // 3B0h-3DFh
        InputStatus,  // 3BAh/3DAh reads (writes go to the VGA)
        Speaker,      // 42h, 43h, 61h
    };
    void attachDevices();
    // Ports first-last answer through device from now on.
    void attachPorts(uint16_t first, uint16_t last, PortDevice device);
    // The console character of standard output, when a console is installed.
    void writeConsole(uint8_t c) {
        if (console_) console_(c);
    }
    // Input status 1 (3BAh/3DAh): its retrace bit is how the program waits for a frame, so
    // each read moves the clock on and hands the host its frames.
    uint8_t vgaStatusRead(uint16_t port);
    // The retrace bit of a read that finds it as the last read left it: it changes when the
    // clock gets there, or at once when the host lets it come early.
    bool retraceAfterWait(bool retrace);
    // Moves the retrace's phase so that it starts (on) or ends (!on) now.
    void moveRetraceToNow(bool on);
    // Hands the host a frame when the clock has entered a new one since the last.
    void frameTick();
    void runIdleHooks();

    MachineConfig config_;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<MemoryMap> memory_;
    std::unique_ptr<TimerSpeaker> speaker_;

    // What installed software attached.
    std::function<void(uint8_t)> console_;
    std::function<void(uint8_t, uint8_t)> keystroke_;
    PointingDevice* mouseDriver_ = nullptr;
    PointingDevice noMouseDriver_;
    std::vector<std::function<void()>> idleHooks_;
    std::array<void*, static_cast<size_t>(Resident::Count)> residents_{};

    // port -> the device that answers it.
    std::vector<PortDevice> ports_ = std::vector<PortDevice>(0x10000, PortDevice::EmptyBus);
    std::array<InterruptHandler, 256> interrupts_;

    Harness* harness_ = nullptr;
    uint64_t virtualNs_ = 0;
    uint64_t realStartNs_ = 0;
    int64_t wallStart_ = 0;
    std::atomic<uint64_t> idleCount_{0};
    std::atomic<uint64_t> progress_{0};
    bool lastStatusRetrace_ = false;
    // Added to the clock for the retrace's phase: a retrace that came early moved it.
    uint64_t retraceShiftNs_ = 0;
    uint64_t lastFrame_ = 0;
    int stdoutRow_ = 1;
    bool stdoutLineStart_ = true;
    TerminalText terminalText_;
    std::function<void(std::string_view)> stdoutSink_;
    std::function<void(const std::string&)> traceSink_;
};

// The machine the program's services reach. Set by the host before the program starts.
namespace detail {
extern Machine* currentMachine;
}
inline Machine& currentMachine() { return *detail::currentMachine; }
void setCurrentMachine(Machine* machine);

// ---- the port paths: one table look-up, then the device's own inline path

inline uint8_t Machine::in(uint16_t port) {
    switch (ports_[port]) {
    case PortDevice::Vga: return vga_->readPort(port, false);  // input status answers apart
    case PortDevice::InputStatus: return vgaStatusRead(port);
    case PortDevice::Speaker: return speaker_->in(port);
    case PortDevice::EmptyBus: break;
    }
    return 0xFF;
}

inline void Machine::out(uint16_t port, uint8_t value) {
    switch (ports_[port]) {
    case PortDevice::Vga:
    case PortDevice::InputStatus: vga_->writePort(port, value); return;
    case PortDevice::Speaker: speaker_->out(port, value); return;
    case PortDevice::EmptyBus: return;
    }
}

}  // namespace pc
