// The mouse driver: interrupt 33h over the pointer and the left button the host reports.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/pc/machine.h"
#include "platform/pc/registers.h"

namespace pc {

struct MouseDriverState {
    bool installed = true;  // a driver answers interrupt 33h
    int x = 320, y = 240;   // pointer, in the pixels of the 640x480 screen
    // The left button as the driver reports it (bit 0 of functions 03h/05h/06h).
    bool leftDown = false;
    // The program has read the button state since the last press. Until it has, a release
    // waits in releasePending, so a quick tap still shows as one report of the button down.
    bool pressSeen = true;
    bool releasePending = false;
    int pendingReleaseX = 0, pendingReleaseY = 0;  // where that release happened
    uint16_t presses = 0, releases = 0;            // since the last report of each (05h, 06h)
    int pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
    int minX = 0, maxX = 639, minY = 0, maxY = 479;  // functions 07h and 08h
};

class Mouse : public PointingDevice {
public:
    // idle is the machine's idle point: the program waits for the user.
    explicit Mouse(bool installed = true, std::function<void()> idle = {});

    // What the host reports.
    void moveTo(int nx, int ny) override;
    void press() override;
    void release() override;
    // Function 00h: limits to the whole screen, counts cleared, pointer in the middle.
    void reset();

    void interrupt33(Registers& r);

    const MouseDriverState& state() const { return state_; }

private:
    // The program has just been told the button state: a release held back for it applies now.
    void buttonsReported();
    void reportButton(Registers& r, uint16_t& count, int x, int y);
    void applyRelease(int atX, int atY);

    std::function<void()> idle_;
    MouseDriverState state_;
};

}  // namespace pc
