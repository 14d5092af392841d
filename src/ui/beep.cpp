// The two-tone warning beep, made on the PC speaker through timer channel 2.
#include "ui/beep.h"

#include "card/ports.h"
#include "platform/services.h"
#include "ui/session.h"

// The timer's input clock as the divisor is computed here.
constexpr uint32_t TIMER_CLOCK = 1193280;

// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t CHANNEL2_SQUARE_WAVE = 0xB6;
// Bit 0 opens the timer-2 gate, bit 1 drives the speaker.
constexpr uint8_t SPEAKER_ON_BITS = 0x03;

constexpr uint16_t WARNING_HIGH_HZ = 1000;
constexpr uint16_t WARNING_LOW_HZ = 800;
constexpr uint16_t WARNING_TONE_PASSES = 10000;

void warningBeep() {
    if (BeepEnabled != 1) return;
    playTone(WARNING_HIGH_HZ, WARNING_TONE_PASSES);
    playTone(WARNING_LOW_HZ, WARNING_TONE_PASSES);
}

void playTone(uint16_t frequency, uint16_t count) {
    const uint32_t divisor = TIMER_CLOCK / frequency;
    outPortByte(TIMER_CONTROL_PORT, CHANNEL2_SQUARE_WAVE);
    outPortByte(TIMER_CHANNEL2_PORT, static_cast<uint8_t>(divisor & 0xFF));
    outPortByte(TIMER_CHANNEL2_PORT, static_cast<uint8_t>((divisor >> 8) & 0xFF));

    const uint8_t v = inPortByte(SPEAKER_PORT);
    outPortByte(SPEAKER_PORT, static_cast<uint8_t>(v | SPEAKER_ON_BITS));
    // The tone lasts for count empty passes.
    volatile uint16_t pass = 0;
    while (pass < count) pass = static_cast<uint16_t>(pass + 1);
    outPortByte(SPEAKER_PORT, v);
}
