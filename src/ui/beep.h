// The two-tone warning beep on timer channel 2 and the speaker port.
#pragma once
#include <cstdint>

void warningBeep();
void playTone(uint16_t frequency, uint16_t count);
