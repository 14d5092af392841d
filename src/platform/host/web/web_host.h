// The page's side of the machine: the browser's input events into the machine, the composed
// picture onto the page's canvas, the speaker's tones through Web Audio. The page has one
// thread: where the program waits for input the host gives the browser its turn (the program's
// stack is set aside and taken up again, see ASYNCIFY) until an event or the next frame is due.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/host/web/dom_keys.h"
#include "platform/pc/frame.h"
#include "platform/pc/machine.h"

namespace host::web {

// One input event of the page, queued by the event callbacks for the program.
struct PageEvent {
    enum class Kind { Key, NumLock, Move, Press, Release };
    Kind kind = Kind::Key;
    char code[32]{}, key[32]{};  // Key: KeyboardEvent.code and .key
    bool shift = false, ctrl = false, alt = false;
    int x = 0, y = 0;  // Move: picture pixel
};

// What the page asks of the program between runs, and the events waiting for it. Lives as
// long as the page; each run of the program gets a WebHost over it.
class Page {
public:
    void post(const PageEvent& event);
    // Ends the running program (at its next idle point) so that it starts again on disk.
    void restartOn(const std::string& disk);
    std::deque<PageEvent> takeEvents();
    bool quitAsked() const { return quitAsked_; }
    // The disk the next run mounts as A: (the sample disk until another one is loaded).
    const std::string& disk() const { return disk_; }
    void setDisk(const std::string& disk) { disk_ = disk; }
    void clearQuit() { quitAsked_ = false; }
    // Gives the browser its turn for at most ms milliseconds, or until an event is posted.
    static void wait(double ms);

private:
    std::deque<PageEvent> events_;
    bool quitAsked_ = false;
    std::string disk_;
};

class WebHost final : public pc::Host {
public:
    // Pictures are composed at the card's 70 frames a second while the screen changes or input
    // arrives, and four times a second once all has been still for a while (ten in the text
    // mode, whose cursor blinks). Input wakes the program at once whenever it comes.
    static constexpr double FRAME_MS = 1000.0 / 70;
    static constexpr double QUIET_MS = 250;
    static constexpr double QUIET_TEXT_MS = 100;
    static constexpr int TEXT_MODE_HEIGHT = 400;
    static constexpr double QUIET_AFTER_MS = 500;
    static constexpr double PERSIST_AFTER_MS = 1000;  // drive C: is saved this long after input
    static constexpr int BLINK_FRAMES = 16;           // text cursor: on and off this many frames each

    WebHost(pc::Machine& machine, Page& page);
    ~WebHost() override;

    void idle() override;
    void frame() override;
    void tone(int hz) override;
    // The machine keeps virtual time, which the host holds to the page's clock at idle points:
    // a loop that polls the retrace then costs no waiting of its own.
    bool realTime() const override { return false; }

private:
    // Applies what the page posted; keys too when keys is set (at idle points).
    bool applyEvents(bool keys);
    void apply(const PageEvent& event);
    void quitIfAsked();
    void followClock();
    void composeIfDue(double now);
    void persistIfDue(double now);

    pc::Machine& machine_;
    Page& page_;
    std::deque<PageEvent> keys_;  // keys not yet in the BIOS buffer
    bool quitThrown_ = false;
    const double start_;
    double nextFrame_, lastActivity_;
    double persistAt_ = 0;  // 0: nothing to save
    pc::Frame work_, shown_;
    bool anyShown_ = false;
    std::vector<uint8_t> rgba_;
};

}  // namespace host::web
