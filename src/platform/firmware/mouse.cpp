#include "platform/firmware/mouse.h"

#include <utility>

namespace pc {

namespace {

// Interrupt 33h functions (in AX).
constexpr uint16_t RESET = 0x0000;
constexpr uint16_t SHOW_CURSOR = 0x0001;
constexpr uint16_t HIDE_CURSOR = 0x0002;
constexpr uint16_t GET_POSITION = 0x0003;
constexpr uint16_t SET_POSITION = 0x0004;
constexpr uint16_t PRESS_DATA = 0x0005;
constexpr uint16_t RELEASE_DATA = 0x0006;
constexpr uint16_t HORIZONTAL_LIMITS = 0x0007;
constexpr uint16_t VERTICAL_LIMITS = 0x0008;

constexpr uint16_t RESET_INSTALLED = 0xFFFF;
constexpr uint16_t BUTTON_COUNT = 2;
constexpr uint16_t LEFT_BUTTON = 0;  // BX of functions 05h and 06h

}  // namespace

Mouse::Mouse(bool installed, std::function<void()> idle) : idle_(std::move(idle)) {
    state_.installed = installed;
    reset();
}

void Mouse::moveTo(int nx, int ny) {
    state_.x = nx < state_.minX ? state_.minX : (nx > state_.maxX ? state_.maxX : nx);
    state_.y = ny < state_.minY ? state_.minY : (ny > state_.maxY ? state_.maxY : ny);
}

void Mouse::press() {
    // A second press after a release the program has not seen yet: that release is real, so
    // it counts before the new press does.
    if (state_.releasePending) applyRelease(state_.pendingReleaseX, state_.pendingReleaseY);
    if (state_.leftDown) return;
    state_.leftDown = true;
    state_.pressSeen = false;
    ++state_.presses;
    state_.pressX = state_.x;
    state_.pressY = state_.y;
}

void Mouse::release() {
    if (!state_.leftDown || state_.releasePending) return;
    if (!state_.pressSeen) {
        state_.releasePending = true;
        state_.pendingReleaseX = state_.x;
        state_.pendingReleaseY = state_.y;
        return;
    }
    applyRelease(state_.x, state_.y);
}

void Mouse::applyRelease(int atX, int atY) {
    state_.releasePending = false;
    state_.leftDown = false;
    ++state_.releases;
    state_.releaseX = atX;
    state_.releaseY = atY;
}

void Mouse::buttonsReported() {
    state_.pressSeen = true;
    if (state_.releasePending) applyRelease(state_.pendingReleaseX, state_.pendingReleaseY);
}

void Mouse::reset() {
    // The button is up once the driver starts over; the counts forget it either way.
    if (state_.releasePending) applyRelease(state_.pendingReleaseX, state_.pendingReleaseY);
    state_.minX = 0;
    state_.maxX = 639;
    state_.minY = 0;
    state_.maxY = 479;
    state_.presses = state_.releases = 0;
    moveTo(320, 240);
}

// Functions 05h and 06h: the button state, and for the left button the presses or releases
// counted since the last such report and where the last one was.
void Mouse::reportButton(Registers& r, uint16_t& count, int x, int y) {
    r.ax = state_.leftDown ? 1 : 0;
    if (r.bx == LEFT_BUTTON) {
        r.bx = count;
        r.cx = static_cast<uint16_t>(x);
        r.dx = static_cast<uint16_t>(y);
        count = 0;
    } else {
        r.bx = 0;
    }
    buttonsReported();
}

void Mouse::interrupt33(Registers& r) {
    if (!state_.installed) {
        // No driver: every report says no button and no press.
        r.ax = 0;
        r.bx = 0;
        r.cx = 0;
        r.dx = 0;
        return;
    }
    MouseDriverState& s = state_;
    switch (r.ax) {
    case RESET:
        reset();
        r.ax = RESET_INSTALLED;
        r.bx = BUTTON_COUNT;
        break;
    case SHOW_CURSOR:
    case HIDE_CURSOR: break;  // the driver's own cursor is never drawn
    case GET_POSITION:
        r.bx = s.leftDown ? 1 : 0;
        r.cx = static_cast<uint16_t>(s.x);
        r.dx = static_cast<uint16_t>(s.y);
        // Every poll asks for the position first, only to move the pointer: a held-back
        // release waits for the press report that the poll reads next.
        break;
    case SET_POSITION: moveTo(r.cx, r.dx); break;
    case PRESS_DATA: reportButton(r, s.presses, s.pressX, s.pressY); break;
    case RELEASE_DATA:
        // Waiting for the left button's release is waiting for the user, unless the
        // release has come already and only waits for this report.
        if (s.leftDown && !s.releasePending && idle_) idle_();
        reportButton(r, s.releases, s.releaseX, s.releaseY);
        break;
    case HORIZONTAL_LIMITS:
    case VERTICAL_LIMITS: {
        int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
        if (lo > hi) std::swap(lo, hi);
        if (r.ax == HORIZONTAL_LIMITS) {
            s.minX = lo;
            s.maxX = hi;
        } else {
            s.minY = lo;
            s.maxY = hi;
        }
        moveTo(s.x, s.y);
        break;
    }
    default: break;
    }
}

}  // namespace pc
