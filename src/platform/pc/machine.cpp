#include "platform/pc/machine.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace card_access {
const uint8_t* BoundMemory = nullptr;
}  // namespace card_access

namespace pc {

namespace {

constexpr uint64_t FRAME_NS = Vga::FRAME_NS;
constexpr uint64_t RETRACE_NS = Vga::RETRACE_NS;
// Each read of input status 1 costs this much virtual time, so a retrace wait ends.
constexpr uint64_t STATUS_READ_NS = 20'000;
// The VGA answers the monochrome, CGA and EGA/VGA register ranges.
constexpr uint16_t VGA_PORTS_FIRST = 0x3B0;
constexpr uint16_t VGA_PORTS_LAST = 0x3DF;
constexpr uint16_t INPUT_STATUS_MONO = 0x3BA;
constexpr uint16_t INPUT_STATUS_COLOUR = 0x3DA;

uint64_t steadyNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Local wall-clock time expressed as seconds since 1970 (broken down later with gmtime).
int64_t hostLocalSeconds() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

}  // namespace

namespace detail {
Machine* currentMachine = nullptr;
}

// The services' inline paths answer from the current machine's card and memory at once:
// they are bound here, whenever another machine becomes current.
void setCurrentMachine(Machine* machine) {
    detail::currentMachine = machine;
    if (machine != nullptr) {
        machine->vga().bindAccess();
        card_access::BoundMemory = machine->memoryMap().bytes();
    } else {
        Vga::unbindAccess();
        card_access::BoundMemory = nullptr;
    }
}

// ---------------------------------------------------------------- machine

Machine::Machine(const MachineConfig& config) : config_(config) {
    VgaConfig vgaConfig;
    vgaConfig.videoMemoryKb = config.videoMemoryKb;
    vgaConfig.sr09 = config.sr09;
    vgaConfig.sr0a = config.sr0a;
    if (config.sr0f >= 0) vgaConfig.sr0f = static_cast<uint8_t>(config.sr0f);
    vga_ = std::make_unique<Vga>(vgaConfig);
    speaker_ = std::make_unique<TimerSpeaker>([this](const std::string& line) { trace(line); },
                                              [this](int hz) {
                                                  if (harness_) harness_->tone(hz);
                                              });
    memory_ = std::make_unique<MemoryMap>(config_, *vga_);
    realStartNs_ = steadyNs();
    wallStart_ = config.clockStart ? *config.clockStart : hostLocalSeconds();
    stdoutSink_ = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    attachDevices();
}

Machine::~Machine() {
    if (detail::currentMachine == this) setCurrentMachine(nullptr);
}

void Machine::attachDevices() {
    attachPorts(VGA_PORTS_FIRST, VGA_PORTS_LAST, PortDevice::Vga);
    attachPorts(INPUT_STATUS_MONO, INPUT_STATUS_MONO, PortDevice::InputStatus);
    attachPorts(INPUT_STATUS_COLOUR, INPUT_STATUS_COLOUR, PortDevice::InputStatus);
    attachPorts(TimerSpeaker::CHANNEL2, TimerSpeaker::CONTROL, PortDevice::Speaker);
    attachPorts(TimerSpeaker::SYSTEM_CONTROL, TimerSpeaker::SYSTEM_CONTROL, PortDevice::Speaker);

    // The memory answers of the system board (equipment, memory size, extended memory).
    attachInterrupt(0x11, [this](Registers& r) { memory_->interrupt11(r); });
    attachInterrupt(0x12, [this](Registers& r) { memory_->interrupt12(r); });
    attachInterrupt(0x15, [this](Registers& r) { memory_->interrupt15(r); });
}

size_t Machine::addIdleHook(std::function<void()> hook) {
    idleHooks_.push_back(std::move(hook));
    return idleHooks_.size() - 1;
}

void Machine::removeIdleHook(size_t number) {
    if (number < idleHooks_.size()) idleHooks_[number] = nullptr;
}

void Machine::attachPorts(uint16_t first, uint16_t last, PortDevice device) {
    for (uint32_t port = first; port <= last; ++port) ports_[port] = device;
}

void Machine::attachInterrupt(uint8_t number, InterruptHandler handler) { interrupts_[number] = std::move(handler); }

// ------------------------------------------------------------------ ports

uint8_t Machine::vgaStatusRead(uint16_t port) {
    // Each read costs STATUS_READ_NS of virtual time; in real time the read itself takes it.
    if (!(harness_ && harness_->realTime())) virtualNs_ += STATUS_READ_NS;
    bool retrace = inRetrace();
    // A read that finds the bit as the last one left it is a loop waiting for the change.
    if (retrace == lastStatusRetrace_) retrace = retraceAfterWait(retrace);
    lastStatusRetrace_ = retrace;
    frameTick();
    return vga_->readPort(port, retrace);
}

bool Machine::retraceAfterWait(bool retrace) {
    const uint64_t phase = (nowNs() + retraceShiftNs_) % FRAME_NS;
    const uint64_t toChange = retrace ? RETRACE_NS - phase : FRAME_NS - phase;
    if (harness_ && harness_->realTime()) {
        // The waiting loop sleeps until the change, unless the host wants it now.
        if (!harness_->retraceMayComeEarly()) harness_->waitRealTime(toChange);
        if (harness_->retraceMayComeEarly()) moveRetraceToNow(!retrace);
        return inRetrace();
    }
    // Virtual time moves on to the change, or the change comes now.
    if (harness_ && harness_->retraceMayComeEarly())
        moveRetraceToNow(!retrace);
    else
        virtualNs_ += toChange;
    return !retrace;
}

void Machine::moveRetraceToNow(bool on) {
    const uint64_t target = on ? 0 : RETRACE_NS;
    retraceShiftNs_ = (target + FRAME_NS - nowNs() % FRAME_NS) % FRAME_NS;
}

void Machine::frameTick() {
    uint64_t frame = nowNs() / FRAME_NS;
    if (frame != lastFrame_) {
        lastFrame_ = frame;
        if (harness_) harness_->frame();
    }
}

// ------------------------------------------------------------------- time

uint64_t Machine::nowNs() const {
    if (harness_ && harness_->realTime()) return steadyNs() - realStartNs_;
    return virtualNs_;
}

void Machine::advanceVirtual(uint64_t ns) { virtualNs_ += ns; }

bool Machine::inRetrace() const { return (nowNs() + retraceShiftNs_) % FRAME_NS < RETRACE_NS; }

void Harness::waitRealTime(uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

int64_t Machine::wallClockSeconds() const { return wallStart_ + static_cast<int64_t>(nowNs() / 1'000'000'000ull); }

uint32_t Machine::wallClockNanoFraction() const { return static_cast<uint32_t>(nowNs() % 1'000'000'000ull); }

// ---------------------------------------------------------------- output

void Machine::noteTextPosition(int row) {
    if (row != stdoutRow_ && !stdoutLineStart_ && stdoutSink_) {
        stdoutSink_("\n");
        stdoutLineStart_ = true;
        terminalText_.lineEnded();
    }
    stdoutRow_ = row;
}

void Machine::standardOutput(std::string_view text) {
    noteProgress();
    // Long outputs (TYPE of a big file) pass frames too: a window shows them and can end them.
    if (harness_ && harness_->realTime()) frameTick();
    if (vga_->mode() == 0x12 && !vga_->addressingEnabled()) return;
    if (stdoutSink_ && !text.empty()) {
        // The host's terminal gets UTF-8 in which no byte of the text can act on it.
        std::string shown;
        terminalText_.convert(text, shown);
        if (!shown.empty()) {
            stdoutSink_(shown);
            stdoutLineStart_ = shown.back() == '\n';
        }
        for (char c : text)
            if (c == '\n') ++stdoutRow_;
    }
    for (char c : text) writeConsole(static_cast<uint8_t>(c));
}

void Machine::standardOutputErase() {
    if (vga_->mode() == 0x12 && !vga_->addressingEnabled()) return;
    constexpr std::string_view ERASE = "\b \b";
    if (stdoutSink_) {
        stdoutSink_(ERASE);
        terminalText_.stepBack();
    }
    for (char c : ERASE) writeConsole(static_cast<uint8_t>(c));
}

void Machine::standardOutputBell() {
    if (stdoutSink_) {
        stdoutSink_("\a");
        stdoutLineStart_ = false;
    }
    constexpr uint8_t BEL = 0x07;
    writeConsole(BEL);
}

void Machine::trace(const std::string& line) {
    if (traceSink_) traceSink_(line);
}

void Machine::idle() {
    ++idleCount_;
    noteProgress();
    // The program waits: what installed software holds back for this moment is done (DOS's
    // command lines since it last waited land on a disk image together).
    runIdleHooks();
    if (harness_)
        harness_->idle();
    else
        virtualNs_ += FRAME_NS;
}

void Machine::runIdleHooks() {
    for (size_t i = 0; i < idleHooks_.size(); ++i)
        if (idleHooks_[i]) idleHooks_[i]();
}

void Machine::terminate(int status) {
    runIdleHooks();
    trace("exit " + std::to_string(status));
    throw ProgramEnded{status};
}

// ------------------------------------------------------------ interrupts

void Machine::interrupt(uint8_t number, Registers& r) {
    r.carry = false;
    if (const InterruptHandler& handler = interrupts_[number]) handler(r);
}

}  // namespace pc
