#include "platform/pc/speaker.h"

#include <utility>

namespace pc {

namespace {

// The 8253's input clock; the speaker sounds at this divided by channel 2's count.
constexpr double TIMER_CLOCK_HZ = 1193182.0;
// Control word bits 7-6 select the channel: 10b = channel 2.
constexpr uint8_t SELECT_MASK = 0xC0;
constexpr uint8_t SELECT_CHANNEL2 = 0x80;
// Port 61h: the speaker sounds the timer only with both the gate and the data bit on.
constexpr uint8_t SPEAKER_ON = 0x03;

}  // namespace

TimerSpeaker::TimerSpeaker(std::function<void(const std::string&)> trace, std::function<void(int)> tone)
    : trace_(std::move(trace)), tone_(std::move(tone)) {}

uint8_t TimerSpeaker::in(uint16_t port) const {
    switch (port) {
    case SYSTEM_CONTROL: return state_.port61;
    // Reading the count back needs a latch command first; the program never does, and
    // reads 0 here.
    case CHANNEL2: return 0x00;
    default: return 0xFF;  // the control word is write-only: the bus floats
    }
}

void TimerSpeaker::out(uint16_t port, uint8_t value) {
    switch (port) {
    case CONTROL:
        // Channel 2, low byte then high byte: the count follows on port 42h.
        if ((value & SELECT_MASK) == SELECT_CHANNEL2) state_.lowByteNext = true;
        break;
    case CHANNEL2:
        if (state_.lowByteNext) {
            state_.countLow = value;
            state_.lowByteNext = false;
        } else {
            state_.divisor = static_cast<uint16_t>(state_.countLow | (value << 8));
            state_.lowByteNext = true;
            speakerChanged();
        }
        break;
    case SYSTEM_CONTROL:
        state_.port61 = value;
        speakerChanged();
        break;
    default: break;
    }
}

void TimerSpeaker::speakerChanged() {
    int hz = 0;
    if ((state_.port61 & SPEAKER_ON) == SPEAKER_ON) {
        double divisor = state_.divisor == 0 ? 65536.0 : state_.divisor;
        hz = static_cast<int>(TIMER_CLOCK_HZ / divisor + 0.5);
    }
    if (hz == state_.toneHz) return;
    state_.toneHz = hz;
    if (hz > 0) trace_("tone " + std::to_string(hz));
    tone_(hz);
}

void TimerSpeaker::bell() {
    trace_("tone " + std::to_string(BELL_HZ));
    tone_(BELL_HZ);
    tone_(0);
}

}  // namespace pc
