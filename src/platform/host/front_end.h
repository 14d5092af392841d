// The skeleton of every front end that shows the program: the queue its input waits in, the
// pace of its pictures, the text cursor's blink, the way out when the user closes it, and the
// NumLock key through the keyboard BIOS. The window and the page add only their transport:
// how input arrives, how a picture reaches the screen, how to wait for the user.
//
// The pace: a picture is shown as soon as the program has drawn it, that is at the idle point
// where the program next waits for input (and, during long work that never waits, once a
// frame). While input waits, the program answers input it took (until it waits again with
// nothing new) or a picture is not shown yet, the card's retraces come at once, so the
// program's retrace waits (a register unlock or lock each) do not hold the answer back; a
// program idling on a still screen waits a whole frame for each.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/firmware/firmware.h"
#include "platform/firmware/keyboard.h"
#include "platform/pc/frame.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace host {

using FrameClock = std::chrono::steady_clock;
// The card's frame, as the machine counts it: the pace of pictures during long work and of
// the cursor's blink.
inline constexpr FrameClock::duration FRAME = std::chrono::nanoseconds(pc::Vga::FRAME_NS);
// The keys the BIOS buffer holds.
inline constexpr size_t KEY_BUFFER_KEYS = pc::KeyboardBios::BUFFER_KEYS;
// The text cursor is on and off for this many frames each.
inline constexpr int BLINK_FRAMES = 16;

// Input events waiting for the program, oldest first. Any thread may post; the program's
// thread takes them. Only the latest position of a run of moves is kept (Event::isMove()).
template <typename Event>
class EventQueue {
public:
    // limit: events beyond it are dropped (0: no limit).
    explicit EventQueue(size_t limit = 0) : limit_(limit) {}

    void post(const Event& event) {
        {
            std::lock_guard lock(mutex_);
            if (event.isMove() && !events_.empty() && events_.back().isMove())
                events_.back() = event;
            else if (limit_ == 0 || events_.size() < limit_)
                events_.push_back(event);
        }
        wake_.notify_one();
    }
    std::deque<Event> take() {
        std::deque<Event> events;
        std::lock_guard lock(mutex_);
        events.swap(events_);
        return events;
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return events_.empty();
    }
    // Wakes a waitUntil without an event (a quit asked).
    void wake() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_one();
    }
    // Returns at until, or earlier when an event is posted or wake() is called.
    void waitUntil(FrameClock::time_point until) {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, until, [this] { return !events_.empty() || woken_; });
        woken_ = false;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> events_;  // under mutex_
    bool woken_ = false;        // under mutex_
    size_t limit_;
};

class FrontEnd : public pc::Harness {
public:
    // quietInterval: the longest an idle point waits when nothing happens (how soon a
    // termination signal or a clock on the screen is seen).
    FrontEnd(pc::Machine& machine, FrameClock::duration quietInterval);

    // pc::Harness, on the program's thread.
    void idle() override;
    void frame() override;
    bool retraceMayComeEarly() override;
    void waitRealTime(uint64_t ns) override;

    // Any thread: the program leaves through its own exit at its next idle point or frame.
    void requestQuit();

protected:
    // The transport. Takes what the user did into the machine; keys only where the program
    // waits for input when atIdlePoint is false for a front end that holds them back.
    // True when anything was taken.
    virtual bool applyInput(bool atIdlePoint) = 0;
    // Input posted and not taken yet.
    virtual bool inputWaiting() const = 0;
    // Returns at until, or as soon as input is posted or a quit is asked.
    virtual void waitForInput(FrameClock::time_point until) = 0;
    // Rows first..last (inclusive) of frame changed: put them on the screen.
    virtual void show(const pc::Frame& frame, int first, int last) = 0;
    // Ends a waitForInput now (a quit was asked); any thread.
    virtual void wakeUp() = 0;
    // After every idle point and frame: what the transport does besides (sound, saving).
    virtual void settle(FrameClock::time_point /*now*/) {}
    // The user asked the program to leave.
    virtual bool quitRequested() const;

    // The NumLock key: the BIOS flag flips; keys are mapped by the flag as it stands.
    bool numLock() const { return pc::firmwareOf(machine_).keyboard().numLock(); }
    void toggleNumLock() { pc::firmwareOf(machine_).keyboard().toggleNumLock(); }
    // The text cursor's phase at now.
    bool cursorOn(FrameClock::time_point now) const;
    // Shows what changed on the card since it was last shown; false when nothing did.
    bool showChanges(FrameClock::time_point now);

    pc::Machine& machine_;

private:
    void quitIfAsked();
    // When an idle point with nothing to do returns: the quiet interval, or the cursor's next
    // blink in the text mode.
    FrameClock::time_point nextDue(FrameClock::time_point now) const;

    const FrameClock::duration quietInterval_;
    const FrameClock::time_point start_ = FrameClock::now();
    FrameClock::time_point nextFrame_ = start_;
    // Input was taken and the program has not come back to wait with nothing new since: it
    // is still answering, and its retraces come at once.
    bool answering_ = false;
    std::atomic<bool> quitAsked_{false};
    bool quitThrown_ = false;
    pc::FrameComposer composer_;
};

}  // namespace host
