#include "platform/host/window/sound.h"

#include <gtest/gtest.h>

using host::window::squareWave;

TEST(squareWave, alternates_half_periods_at_the_tone_frequency) {
    // 1000 Hz at 8000 samples a second: 4 samples high, 4 low.
    const std::vector<int16_t> wave = squareWave(1000, 8000, 16, 100);
    const std::vector<int16_t> expected{100, 100, 100, 100, -100, -100, -100, -100,
                                        100, 100, 100, 100, -100, -100, -100, -100};
    EXPECT_EQ(wave, expected);
    // 800 Hz at 44100: 800 periods in a second, so 1600 changes of level.
    const std::vector<int16_t> second = squareWave(800, 44100, 44100, 1);
    int changes = 0;
    for (size_t i = 1; i < second.size(); ++i) changes += second[i] != second[i - 1];
    EXPECT_EQ(changes, 1599);  // the 1600th falls on the first sample of the next second
    EXPECT_EQ(squareWave(0, 44100, 10, 100), std::vector<int16_t>(10, 0));
}
