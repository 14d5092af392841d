#include "platform/firmware/keyboard.h"

#include "platform/pc/memory_map.h"
#include "platform/pc/rom_layout.h"

namespace pc {

namespace {

// Interrupt 16h functions; the 1xh forms are the enhanced keyboard's and answer the same here.
constexpr uint8_t READ_KEY = 0x00;
constexpr uint8_t KEY_STATUS = 0x01;
constexpr uint8_t SHIFT_FLAGS = 0x02;
constexpr uint8_t ENHANCED_READ_KEY = 0x10;
constexpr uint8_t ENHANCED_KEY_STATUS = 0x11;
constexpr uint8_t ENHANCED_SHIFT_FLAGS = 0x12;

}  // namespace

KeyboardBios::KeyboardBios(MemoryMap& memory, std::function<void()> idle) : memory_(memory), idle_(std::move(idle)) {}

void KeyboardBios::push(uint8_t character, uint8_t scan) {
    if (state_.buffer.size() >= BUFFER_KEYS) return;
    state_.buffer.push_back(static_cast<uint16_t>(scan << 8 | character));
}

uint16_t KeyboardBios::readBios() {
    while (state_.buffer.empty()) idle_();
    uint16_t key = state_.buffer.front();
    state_.buffer.pop_front();
    return key;
}

uint8_t KeyboardBios::readDos() {
    if (state_.dosPendingScan) {
        uint8_t scan = *state_.dosPendingScan;
        state_.dosPendingScan.reset();
        return scan;
    }
    uint16_t key = readBios();
    uint8_t character = static_cast<uint8_t>(key);
    // Extended keys: 0 now, the scan code on the next read. E0h-prefixed keys read as 0 too.
    if (character == 0 || character == 0xE0) {
        if ((key >> 8) != 0 || character == 0) {
            state_.dosPendingScan = static_cast<uint8_t>(key >> 8);
            return 0;
        }
    }
    return character;
}

uint8_t KeyboardBios::shiftFlags() const { return memory_.raw(BDA_KEYBOARD_FLAGS); }

void KeyboardBios::toggleNumLock() {
    const uint8_t flags = shiftFlags() ^ NUM_LOCK;
    memory_.store(BDA_KEYBOARD_FLAGS, &flags, 1);
}

void KeyboardBios::interrupt16(Registers& r) {
    switch (r.ah()) {
    case READ_KEY:
    case ENHANCED_READ_KEY: r.ax = readBios(); break;
    case KEY_STATUS:
    case ENHANCED_KEY_STATUS:
        // The scan-code half of an extended key that DOS still holds counts as waiting, so a
        // loop that reads one code per key sees Alt-] (0, then 27) at once.
        if (state_.dosPendingScan) {
            r.zero = false;
            r.ax = static_cast<uint16_t>(*state_.dosPendingScan << 8);
            break;
        }
        if (state_.buffer.empty()) idle_();
        r.zero = state_.buffer.empty();
        if (!state_.buffer.empty()) r.ax = state_.buffer.front();
        break;
    case SHIFT_FLAGS:
    case ENHANCED_SHIFT_FLAGS: r.setAl(shiftFlags()); break;
    default: break;
    }
}

}  // namespace pc
