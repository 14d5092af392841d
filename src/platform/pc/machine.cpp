#include "platform/pc/machine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/pc/fonts.h"
#include "platform/pc/rom_layout.h"

namespace pc {

namespace {

// The vertical retrace comes 70 times a second; it is "on" for the first tenth of each frame.
constexpr uint64_t FRAME_NS = 1'000'000'000ull / 70;
constexpr uint64_t RETRACE_NS = FRAME_NS / 10;
// Each read of input status 1 costs this much virtual time, so a retrace wait ends.
constexpr uint64_t STATUS_READ_NS = 20'000;
// The 8253's input clock; the speaker sounds at this divided by channel 2's count.
constexpr double TIMER_CLOCK_HZ = 1193182.0;
// The console bell: the BIOS's usual beep divisor.
constexpr int BELL_HZ = 896;

Machine* current = nullptr;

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

Machine& currentMachine() { return *current; }
void setCurrentMachine(Machine* machine) { current = machine; }

// ------------------------------------------------------------------ mouse

void Mouse::moveTo(int nx, int ny) {
    x = nx < minX ? minX : (nx > maxX ? maxX : nx);
    y = ny < minY ? minY : (ny > maxY ? maxY : ny);
}

void Mouse::press() {
    if (left) return;
    left = true;
    ++presses;
    pressX = x;
    pressY = y;
}

void Mouse::release() {
    if (!left) return;
    left = false;
    ++releases;
    releaseX = x;
    releaseY = y;
}

void Mouse::reset() {
    minX = 0;
    maxX = 639;
    minY = 0;
    maxY = 479;
    presses = releases = 0;
    moveTo(320, 240);
}

// ---------------------------------------------------------------- machine

Machine::Machine(const MachineConfig& config) : config_(config), memory_(0x100000, 0) {
    VgaConfig vgaConfig;
    vgaConfig.videoMemoryKb = config.videoMemoryKb;
    vgaConfig.sr09 = config.sr09;
    vgaConfig.sr0a = config.sr0a;
    if (config.sr0f >= 0) vgaConfig.sr0f = static_cast<uint8_t>(config.sr0f);
    vga_ = std::make_unique<Vga>(vgaConfig);
    VideoBiosConfig biosConfig;
    biosConfig.displayPrimary = config.dccPrimary;
    biosConfig.displaySecondary = config.dccSecondary;
    bios_ = std::make_unique<VideoBios>(
        *vga_, biosConfig,
        [this](int mode) {
            char line[16];
            std::snprintf(line, sizeof line, "mode %02Xh", mode);
            trace(line);
        },
        [this] {
            trace("tone " + std::to_string(BELL_HZ));
            if (host_) {
                host_->tone(BELL_HZ);
                host_->tone(0);
            }
        });
    dos_ = std::make_unique<dos::Dos>(*this);
    mouse_.present = config.mouse;
    mouse_.reset();
    realStartNs_ = steadyNs();
    wallStart_ = config.clockStart ? *config.clockStart : hostLocalSeconds();
    stdoutSink_ = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    buildRom();
}

Machine::~Machine() {
    if (current == this) current = nullptr;
}

void Machine::buildRom() {
    auto put16 = [this](uint32_t at, uint16_t v) {
        memory_[at] = static_cast<uint8_t>(v);
        memory_[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto setVector = [&](uint8_t n, uint16_t seg, uint16_t off) {
        put16(n * 4u, off);
        put16(n * 4u + 2, seg);
    };
    // BIOS data area: NumLock on as most BIOSes leave it, the CRT controller at 3D4h.
    memory_[BDA_KEYBOARD_FLAGS] = 0x20;
    put16(BDA_CRTC_PORT, 0x3D4);
    switch (config_.display) {
        case Display::Vga: memory_[BDA_DISPLAY_87] = 0x60; memory_[BDA_DISPLAY_89] = 0x11; break;
        case Display::Cga: memory_[BDA_DISPLAY_87] = 0x62; memory_[BDA_DISPLAY_89] = 0x10; break;
        case Display::Mono: memory_[BDA_DISPLAY_87] = 0x68; memory_[BDA_DISPLAY_89] = 0x10; break;
        case Display::Raw:
            memory_[BDA_DISPLAY_87] = config_.displayBytes[0];
            memory_[BDA_DISPLAY_89] = config_.displayBytes[1];
            break;
    }
    // Video ROM header at C000h, the fonts, the card's signature where the settings put it.
    memory_[0xC0000] = 0x55;
    memory_[0xC0001] = 0xAA;
    memory_[0xC0002] = 0x40;
    uint32_t fontBase = FONT_SEGMENT * 16u;
    std::memcpy(&memory_[fontBase + FONT16_OFFSET], romFont(16), 256 * 16);
    std::memcpy(&memory_[fontBase + FONT14_OFFSET], romFont(14), 256 * 14);
    memory_[fontBase + FONT8_OFFSET - 1] = 0;
    std::memcpy(&memory_[fontBase + FONT8_OFFSET], romFont(8), 128 * 8);
    if (config_.signaturePresent) {
        uint32_t at = config_.signatureSegment * 16u + config_.signatureOffset;
        const char* sig = "TORV2";
        for (int i = 0; i < 5 && at + i < memory_.size(); ++i) memory_[at + i] = static_cast<uint8_t>(sig[i]);
    }
    for (const auto& extra : config_.romTexts) {
        uint32_t at = extra.segment * 16u + extra.offset;
        for (size_t i = 0; i < extra.text.size() && at + i < memory_.size(); ++i)
            memory_[at + i] = static_cast<uint8_t>(extra.text[i]);
    }
    setVector(0x10, config_.biosSegment, 0x0100);
    setVector(0x6D, config_.biosSegment, 0x0200);
    if (config_.emsPresent) {
        setVector(0x67, EMM_SEGMENT, 0x0000);
        std::memcpy(&memory_[EMM_SEGMENT * 16u + 0x0A], "EMMXXXX0", 8);
    }
}

uint8_t Machine::peek(uint32_t linear) {
    linear &= 0xFFFFF;
    if (linear >= 0xA0000 && linear < 0xB0000) return vga_->readWindow(static_cast<uint16_t>(linear - 0xA0000));
    if (linear >= 0xB8000 && linear < 0xB8000 + 80 * 25 * 2) return vga_->textBuffer()[linear - 0xB8000];
    return memory_[linear];
}

void Machine::poke(uint32_t linear, uint8_t value) {
    linear &= 0xFFFFF;
    if (linear >= 0xA0000 && linear < 0xB0000) {
        vga_->writeWindow(static_cast<uint16_t>(linear - 0xA0000), value);
        return;
    }
    if (linear >= 0xB8000 && linear < 0xB8000 + 80 * 25 * 2) {
        vga_->textBuffer()[linear - 0xB8000] = value;
        return;
    }
    if (linear >= 0xC0000) return;  // ROM
    memory_[linear] = value;
}

// ------------------------------------------------------------------ ports

uint8_t Machine::in(uint16_t port) {
    if (port == 0x3DA || port == 0x3BA) {
        bool retrace = inRetrace();
        if (host_ && host_->realTime()) {
            // A loop waiting for the retrace to change sleeps until it does.
            if (retrace == lastStatusRetrace_) {
                uint64_t now = nowNs();
                uint64_t phase = now % FRAME_NS;
                uint64_t next = retrace ? now - phase + RETRACE_NS : now - phase + FRAME_NS;
                std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
                retrace = inRetrace();
            }
        } else {
            virtualNs_ += STATUS_READ_NS;
            retrace = inRetrace();
        }
        lastStatusRetrace_ = retrace;
        uint64_t frame = nowNs() / FRAME_NS;
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            if (host_) host_->frame();
        }
        return vga_->readPort(port, retrace);
    }
    if (port >= 0x3B0 && port <= 0x3DF) return vga_->readPort(port, inRetrace());
    if (port == 0x61) return port61_;
    if (port == 0x42) return 0;
    return 0xFF;
}

void Machine::out(uint16_t port, uint8_t value) {
    if (port >= 0x3B0 && port <= 0x3DF) {
        vga_->writePort(port, value);
        return;
    }
    switch (port) {
        case 0x43:
            // Channel 2, low byte then high byte: the count follows on port 42h.
            if ((value & 0xC0) == 0x80) timerLowNext_ = true;
            break;
        case 0x42:
            if (timerLowNext_) {
                timerLatch_ = value;
                timerLowNext_ = false;
            } else {
                timerDivisor_ = static_cast<uint16_t>(timerLatch_ | (value << 8));
                timerLowNext_ = true;
                speakerChanged();
            }
            break;
        case 0x61:
            port61_ = value;
            speakerChanged();
            break;
        default:
            break;
    }
}

void Machine::speakerChanged() {
    int hz = 0;
    if ((port61_ & 0x03) == 0x03) {
        double divisor = timerDivisor_ == 0 ? 65536.0 : timerDivisor_;
        hz = static_cast<int>(TIMER_CLOCK_HZ / divisor + 0.5);
    }
    if (hz == toneHz_) return;
    toneHz_ = hz;
    if (hz > 0) trace("tone " + std::to_string(hz));
    if (host_) host_->tone(hz);
}

// ------------------------------------------------------------------- time

uint64_t Machine::nowNs() const {
    if (host_ && host_->realTime()) return steadyNs() - realStartNs_;
    return virtualNs_;
}

void Machine::advanceVirtual(uint64_t ns) { virtualNs_ += ns; }

bool Machine::inRetrace() const { return nowNs() % FRAME_NS < RETRACE_NS; }

int64_t Machine::wallClockSeconds() const { return wallStart_ + static_cast<int64_t>(nowNs() / 1'000'000'000ull); }

uint32_t Machine::wallClockNanoFraction() const { return static_cast<uint32_t>(nowNs() % 1'000'000'000ull); }

// --------------------------------------------------------------- keyboard

void Machine::pushKey(uint8_t character, uint8_t scan) {
    // The BIOS buffer holds 15 keys; further keys are dropped as the BIOS drops them.
    if (keys_.size() >= 15) return;
    keys_.push_back(static_cast<uint16_t>(scan << 8 | character));
}

uint16_t Machine::readKeyBios() {
    while (keys_.empty()) idle();
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

uint8_t Machine::readKeyDos() {
    if (pendingScan_) {
        uint8_t scan = *pendingScan_;
        pendingScan_.reset();
        return scan;
    }
    uint16_t key = readKeyBios();
    uint8_t character = static_cast<uint8_t>(key);
    // Extended keys: 0 now, the scan code on the next read. E0h-prefixed keys read as 0 too.
    if (character == 0 || character == 0xE0) {
        if ((key >> 8) != 0 || character == 0) {
            pendingScan_ = static_cast<uint8_t>(key >> 8);
            return 0;
        }
    }
    return character;
}

// ---------------------------------------------------------------- output

void Machine::noteTextPosition(int row) {
    if (row != stdoutRow_ && !stdoutLineStart_ && stdoutSink_) {
        stdoutSink_("\n");
        stdoutLineStart_ = true;
    }
    stdoutRow_ = row;
}

void Machine::standardOutput(std::string_view text) {
    if (vga_->mode() == 0x12 && !vga_->addressingEnabled()) return;
    if (stdoutSink_ && !text.empty()) {
        stdoutSink_(text);
        for (char c : text)
            if (c == '\n') ++stdoutRow_;
        stdoutLineStart_ = text.back() == '\n';
    }
    for (char c : text) bios_->consoleWrite(static_cast<uint8_t>(c));
}

void Machine::trace(const std::string& line) {
    if (traceSink_) traceSink_(line);
}

void Machine::idle() {
    ++idleCount_;
    if (host_)
        host_->idle();
    else
        virtualNs_ += FRAME_NS;
}

void Machine::terminate(int status) {
    trace("exit " + std::to_string(status));
    throw ProgramEnded{status};
}

// ------------------------------------------------------------ interrupts

void Machine::interrupt(uint8_t number, Registers& r) {
    r.carry = false;
    switch (number) {
        case 0x10: bios_->interrupt10(r); break;
        case 0x11:
            // Equipment list: a floppy drive, 80x25 colour, the coprocessor in bit 1.
            r.ax = static_cast<uint16_t>(0x0021 | (config_.fpu ? 0x0002 : 0));
            break;
        case 0x12: r.ax = config_.baseMemoryKb; break;
        case 0x15:
            if (r.ah() == 0x88) {
                r.ax = config_.extendedMemoryKb;
            } else {
                r.carry = true;
                r.setAh(0x86);
            }
            break;
        case 0x16: interrupt16(r); break;
        case 0x21: interrupt21(r); break;
        case 0x33: interrupt33(r); break;
        case 0x67: interrupt67(r); break;
        default: break;
    }
}

void Machine::interrupt16(Registers& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10: r.ax = readKeyBios(); break;
        case 0x01:
        case 0x11:
            // The scan-code half of an extended key that DOS still holds counts as waiting, so a
            // loop that reads one code per key sees Alt-] (0, then 27) at once.
            if (pendingScan_) {
                r.zero = false;
                r.ax = static_cast<uint16_t>(*pendingScan_ << 8);
                break;
            }
            if (keys_.empty()) idle();
            r.zero = keys_.empty();
            if (!keys_.empty()) r.ax = keys_.front();
            break;
        case 0x02:
        case 0x12: r.setAl(memory_[BDA_KEYBOARD_FLAGS]); break;
        default: break;
    }
}

void Machine::interrupt21(Registers& r) {
    switch (r.ah()) {
        case 0x06:
            if (r.dl() == 0xFF) {
                r.zero = !dosKeyPending();
                r.setAl(r.zero ? 0 : readKeyDos());
            } else if (r.dl() == 0x07 && vga_->mode() == 0x12 && !vga_->addressingEnabled()) {
                // No console output then, but the bell still sounds, once.
                bios_->consoleWrite(0x07);
            } else {
                char c = static_cast<char>(r.dl());
                standardOutput(std::string_view(&c, 1));
            }
            break;
        case 0x07:
        case 0x08: r.setAl(readKeyDos()); break;
        case 0x0B:
            if (!dosKeyPending()) idle();
            r.setAl(dosKeyPending() ? 0xFF : 0x00);
            break;
        case 0x0E:
            dos_->selectDrive(r.dl());
            r.setAl(26);
            break;
        case 0x19: r.setAl(static_cast<uint8_t>(dos_->currentDrive())); break;
        case 0x2A:
        case 0x2C: {
            time_t t = static_cast<time_t>(wallClockSeconds());
            struct tm b {};
            gmtime_r(&t, &b);
            if (r.ah() == 0x2A) {
                r.cx = static_cast<uint16_t>(b.tm_year + 1900);
                r.dx = static_cast<uint16_t>((b.tm_mon + 1) << 8 | b.tm_mday);
                r.setAl(static_cast<uint8_t>(b.tm_wday));
            } else {
                r.cx = static_cast<uint16_t>(b.tm_hour << 8 | b.tm_min);
                r.dx = static_cast<uint16_t>(b.tm_sec << 8 | (wallClockNanoFraction() / 10'000'000u));
            }
            break;
        }
        case 0x35: {
            uint32_t at = r.al() * 4u;
            r.bx = static_cast<uint16_t>(memory_[at] | memory_[at + 1] << 8);
            r.es = static_cast<uint16_t>(memory_[at + 2] | memory_[at + 3] << 8);
            break;
        }
        case 0x4C: terminate(r.al());
        default: break;
    }
}

void Machine::interrupt33(Registers& r) {
    if (!mouse_.present) {
        // No driver: every report says no button and no press.
        r.ax = 0;
        r.bx = 0;
        r.cx = 0;
        r.dx = 0;
        return;
    }
    switch (r.ax) {
        case 0x0000:
            mouse_.reset();
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 0x0001:
        case 0x0002: break;  // the driver's own cursor is never drawn
        case 0x0003:
            r.bx = mouse_.left ? 1 : 0;
            r.cx = static_cast<uint16_t>(mouse_.x);
            r.dx = static_cast<uint16_t>(mouse_.y);
            break;
        case 0x0004: mouse_.moveTo(r.cx, r.dx); break;
        case 0x0005:
            r.ax = mouse_.left ? 1 : 0;
            if (r.bx == 0) {
                r.bx = mouse_.presses;
                r.cx = static_cast<uint16_t>(mouse_.pressX);
                r.dx = static_cast<uint16_t>(mouse_.pressY);
                mouse_.presses = 0;
            } else {
                r.bx = 0;
            }
            break;
        case 0x0006:
            // Waiting for the left button's release is waiting for the user.
            if (mouse_.left) idle();
            r.ax = mouse_.left ? 1 : 0;
            if (r.bx == 0) {
                r.bx = mouse_.releases;
                r.cx = static_cast<uint16_t>(mouse_.releaseX);
                r.dx = static_cast<uint16_t>(mouse_.releaseY);
                mouse_.releases = 0;
            } else {
                r.bx = 0;
            }
            break;
        case 0x0007:
        case 0x0008: {
            int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 7) {
                mouse_.minX = lo;
                mouse_.maxX = hi;
            } else {
                mouse_.minY = lo;
                mouse_.maxY = hi;
            }
            mouse_.moveTo(mouse_.x, mouse_.y);
            break;
        }
        default: break;
    }
}

void Machine::interrupt67(Registers& r) {
    if (!config_.emsPresent) return;
    if (r.ah() == 0x42) {
        r.setAh(config_.emsStatus);
        if (config_.emsStatus == 0) {
            r.bx = static_cast<uint16_t>(config_.emsPages / 2);
            r.dx = config_.emsPages;
        }
    } else {
        r.setAh(0x84);  // function not supported
    }
}

}  // namespace pc
