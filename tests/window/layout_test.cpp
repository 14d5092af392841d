#include "platform/host/window/layout.h"

#include <gtest/gtest.h>

using host::window::fitScale;
using host::window::pictureFromWindow;
using host::window::PicturePoint;
using host::window::pictureViewport;
using host::window::Viewport;

TEST(pictureViewport, scales_by_whole_numbers_and_centres_the_picture) {
    struct Case {
        int windowW, windowH, picW, picH;
        Viewport expected;
    } cases[] = {
        {1280, 960, 640, 480, {0, 0, 1280, 960}},      // the 2x window
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},  // full screen on 1080p: 2x, bars all round
        {1279, 960, 640, 480, {319, 240, 640, 480}},   // one pixel short of 2x: 1x
        {2560, 1440, 640, 480, {320, 0, 1920, 1440}},  // 3x: the height decides
        {1280, 960, 640, 400, {0, 80, 1280, 800}},     // the text screen in the same window
        {320, 240, 640, 480, {0, 0, 320, 240}},        // smaller than the picture: shrunk, aspect kept
        {800, 300, 640, 480, {200, 0, 400, 300}},     {0, 0, 640, 480, {}},  // minimised
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureViewport(c.windowW, c.windowH, c.picW, c.picH), c.expected)
            << c.windowW << "x" << c.windowH << " for " << c.picW << "x" << c.picH;
}

TEST(pictureFromWindow, maps_window_positions_back_to_picture_pixels) {
    const Viewport viewport{320, 60, 1280, 960};  // 2x on 1920x1080
    struct Case {
        int x, y;
        PicturePoint expected;
    } cases[] = {
        {320, 60, {0, 0}},      {321, 61, {0, 0}},    {322, 62, {1, 1}},        {1599, 1019, {639, 479}},
        {940, 500, {310, 220}}, {0, 0, {0, 0}},       {1919, 1079, {639, 479}},  // on the bars: the nearest edge
        {319, 500, {0, 220}},   {1600, 59, {639, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureFromWindow(viewport, 640, 480, c.x, c.y), c.expected) << c.x << "," << c.y;
    // A shrunk picture: window pixels cover more than one picture pixel.
    EXPECT_EQ(pictureFromWindow({0, 0, 320, 240}, 640, 480, 160, 120), (PicturePoint{320, 240}));
}

TEST(fitScale, picks_the_largest_whole_scale_that_fits) {
    EXPECT_EQ(fitScale(1920 - 16, 1080 - 64, 640, 480), 2);
    EXPECT_EQ(fitScale(3840 - 16, 2160 - 64, 640, 480), 4);
    EXPECT_EQ(fitScale(2560, 1440, 640, 480), 3);
    EXPECT_EQ(fitScale(800, 400, 640, 480), 1);  // never below 1
}
