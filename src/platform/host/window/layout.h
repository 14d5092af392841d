// Where the picture sits in the window: integer scaling, letterbox, and the way back for the mouse.
#pragma once

namespace host::window {

// A rectangle of window pixels.
struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The largest whole scale at which a picture of picW x picH fits in areaW x areaH; at least 1.
int fitScale(int areaW, int areaH, int picW, int picH);

// The picture centred in the window at the largest whole scale that fits, the rest black. A
// window smaller than the picture shows it shrunk, the aspect kept.
Viewport pictureViewport(int windowW, int windowH, int picW, int picH);

// The picture pixel under a window position; positions on the black bars give the nearest edge.
struct PicturePoint {
    int x = 0, y = 0;
    friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};
PicturePoint pictureFromWindow(const Viewport& viewport, int picW, int picH, int windowX, int windowY);

}  // namespace host::window
