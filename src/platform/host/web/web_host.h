// The page's side of the machine: the browser's input events into the machine, the composed
// picture onto the page's canvas, the speaker's tones through Web Audio. The page has one
// thread: where the program waits for input the host gives the browser its turn (the program's
// stack is set aside and taken up again, see ASYNCIFY) until an event or the next frame is due.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/front_end.h"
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
    bool isMove() const { return kind == Kind::Move; }
};

// What the page asks of the program between runs, and the events waiting for it. Lives as
// long as the page; each run of the program gets a WebHost over it.
class Page {
public:
    void post(const PageEvent& event);
    // Ends the running program (at its next idle point) so that it starts again on disk.
    void restartOn(const std::string& disk);
    std::deque<PageEvent> takeEvents() { return events_.take(); }
    bool eventsWaiting() const { return !events_.empty(); }
    bool quitAsked() const { return quitAsked_; }
    // The disk the next run mounts as A: (the sample disk until another one is loaded).
    const std::string& disk() const { return disk_; }
    void setDisk(const std::string& disk) { disk_ = disk; }
    void clearQuit() { quitAsked_ = false; }
    // Gives the browser its turn for at most ms milliseconds, or until an event is posted.
    static void wait(double ms);
    // Ends a wait now.
    static void wake();

private:
    static constexpr size_t MAX_QUEUED_EVENTS = 256;
    EventQueue<PageEvent> events_{MAX_QUEUED_EVENTS};
    bool quitAsked_ = false;
    std::string disk_;
};

// The page's transport: the browser's events, the changed rows onto the canvas, Web Audio,
// and drive C: saved to IndexedDB after input; the pace, the blink and the way out are the
// front end's.
class WebHost final : public FrontEnd {
public:
    // Nothing happening, an idle point gives the browser four turns a second (the text
    // cursor's blinks come in between). Input wakes the program at once whenever it comes.
    static constexpr FrameClock::duration QUIET_INTERVAL = std::chrono::milliseconds(250);
    static constexpr FrameClock::duration PERSIST_AFTER = std::chrono::seconds(1);  // C: saved this long after input

    WebHost(pc::Machine& machine, Page& page);
    ~WebHost() override;

    void tone(int hz) override;
    // The machine keeps virtual time, which the host holds to the page's clock at idle points:
    // a loop that polls the retrace then costs no waiting of its own.
    bool realTime() const override { return false; }

private:
    bool applyInput(bool atIdlePoint) override;
    bool inputWaiting() const override;
    void waitForInput(FrameClock::time_point until) override;
    void wakeUp() override { Page::wake(); }
    void show(const pc::Frame& frame, int first, int last) override;
    void settle(FrameClock::time_point now) override;
    bool quitRequested() const override { return page_.quitAsked(); }

    void apply(const PageEvent& event);
    // The machine's clock, held back by nothing, catches up with the page's.
    void followClock();

    Page& page_;
    std::deque<PageEvent> keys_;          // keys not yet in the BIOS buffer
    const double start_;                  // the page's clock at the start, ms
    FrameClock::time_point persistAt_{};  // the epoch: nothing to save
    std::vector<uint8_t> rgba_;           // the picture as the canvas has it
};

}  // namespace host::web
