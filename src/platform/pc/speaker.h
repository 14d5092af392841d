// Timer channel 2 and the speaker: ports 42h, 43h and 61h, and the console bell.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

struct SpeakerState {
    uint16_t divisor = 0;     // timer channel 2 count; 0 counts as 65536
    uint8_t countLow = 0;     // low byte of the count, written first to port 42h
    bool lowByteNext = true;  // the next write to 42h is the low byte (access mode 3)
    uint8_t port61 = 0x00;    // bit 0 = channel 2 gate, bit 1 = speaker data
    int toneHz = 0;           // what the speaker sounds now; 0 = silent
};

class TimerSpeaker {
public:
    static constexpr uint16_t CHANNEL2 = 0x42;
    static constexpr uint16_t CONTROL = 0x43;
    static constexpr uint16_t SYSTEM_CONTROL = 0x61;
    // The console bell: the BIOS's usual beep.
    static constexpr int BELL_HZ = 896;

    // trace gets "tone N" as a tone starts; tone gets every start (hz > 0) and stop (0).
    TimerSpeaker(std::function<void(const std::string&)> trace, std::function<void(int hz)> tone);

    uint8_t in(uint16_t port) const;
    void out(uint16_t port, uint8_t value);
    // One beep of the bell, as the BIOS sounds it for BEL.
    void bell();

    const SpeakerState& state() const { return state_; }

private:
    void speakerChanged();

    std::function<void(const std::string&)> trace_;
    std::function<void(int)> tone_;
    SpeakerState state_;
};

}  // namespace pc
