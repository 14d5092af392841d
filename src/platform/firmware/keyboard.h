// The keyboard BIOS: the type-ahead buffer, interrupt 16h and the shift flags byte.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/pc/registers.h"

namespace pc {

class MemoryMap;

struct KeyboardState {
    // The BIOS type-ahead buffer, (scan << 8 | character) per key, oldest first. Every key the
    // host reports is queued here at once, so a key pressed and released between two polls
    // of the program still waits for it.
    std::deque<uint16_t> buffer;
    // The scan-code half of an extended key that DOS 07h/08h returned 0 for and hands out
    // on the next read.
    std::optional<uint8_t> dosPendingScan;
};

class KeyboardBios {
public:
    // The BIOS holds 15 keys; a key beyond that is dropped, as the BIOS drops it (with a beep
    // on real hardware, silently here).
    static constexpr size_t BUFFER_KEYS = 15;

    // idle is the machine's idle point: the program waits for the user.
    KeyboardBios(MemoryMap& memory, std::function<void()> idle);

    void push(uint8_t character, uint8_t scan);
    bool available() const { return !state_.buffer.empty(); }
    size_t queued() const { return state_.buffer.size(); }
    // The whole key, waiting through idle points (16h, AH = 00h).
    uint16_t readBios();
    // DOS 07h/08h: an extended key gives 0, then its scan code.
    uint8_t readDos();
    bool dosPending() const { return state_.dosPendingScan.has_value() || !state_.buffer.empty(); }
    // The shift flags byte 0040:0017h (bit 5 = NumLock), kept in the BIOS data area.
    uint8_t shiftFlags() const;
    static constexpr uint8_t NUM_LOCK = 0x20;
    bool numLock() const { return (shiftFlags() & NUM_LOCK) != 0; }
    // The NumLock key: the BIOS flips the flag (the keypad's digits and arrows follow it).
    void toggleNumLock();

    void interrupt16(Registers& r);

    const KeyboardState& state() const { return state_; }

private:
    MemoryMap& memory_;
    std::function<void()> idle_;
    KeyboardState state_;
};

}  // namespace pc
