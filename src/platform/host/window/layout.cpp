/*
 * Works out in integers where the picture lies in the window, and maps window positions back into
 * it. The way back holds only for a viewport computed from the same picture size.
 */
#include "platform/host/window/layout.h"

#include <algorithm>

namespace host::window {

int fitScale(int areaW, int areaH, int picW, int picH) {
    if (picW <= 0 || picH <= 0) return 1;
    // The tighter axis decides: 640x480 in 1920x1080 gives min(3, 2) = 2.
    return std::max(1, std::min(areaW / picW, areaH / picH));
}

Viewport pictureViewport(int windowW, int windowH, int picW, int picH) {
    if (windowW <= 0 || windowH <= 0 || picW <= 0 || picH <= 0) return {};
    int w = picW, h = picH;
    if (windowW >= picW && windowH >= picH) {
        int scale = fitScale(windowW, windowH, picW, picH);
        w = picW * scale;
        h = picH * scale;
    } else if (static_cast<long long>(windowW) * picH <= static_cast<long long>(windowH) * picW) {
        w = windowW;  // narrower than the picture's aspect: full width
        // 640x480 in a 320x400 window becomes 320x240, at y = 80; the products are 64-bit against
        // overflow.
        h = std::max(1, static_cast<int>(static_cast<long long>(windowW) * picH / picW));
    } else {
        h = windowH;
        w = std::max(1, static_cast<int>(static_cast<long long>(windowH) * picW / picH));
    }
    return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

PicturePoint pictureFromWindow(const Viewport& viewport, int picW, int picH, int windowX, int windowY) {
    if (viewport.w <= 0 || viewport.h <= 0) return {};
    auto map = [](int position, int start, int length, int size) {
        long long p = static_cast<long long>(position - start) * size;
        int value = p < 0 ? -1 : static_cast<int>(p / length);
        // The position just past the right edge, 1280 in a 1280-wide viewport at 0, gives 640 and
        // is held to 639; size must be at least 1.
        return std::clamp(value, 0, size - 1);
    };
    return {map(windowX, viewport.x, viewport.w, picW), map(windowY, viewport.y, viewport.h, picH)};
}

}  // namespace host::window
