// The program thread's side of the window: it takes the window's input events into the machine,
// composes the pictures the window shows, and sounds the speaker's tones.
#pragma once
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/host/window/keymap.h"
#include "platform/host/window/sound.h"
#include "platform/pc/frame.h"
#include "platform/pc/machine.h"

namespace host::window {

// One input event of the window, queued by the window's thread for the program thread.
struct HostEvent {
    enum class Kind { Key, Text, Move, Press, Release, Screenshot };
    Kind kind = Kind::Key;
    KeyPress key;      // Key
    char text[32]{};   // Text: UTF-8, NUL-terminated
    int x = 0, y = 0;  // Move: picture pixel

    static HostEvent of(Kind kind) {
        HostEvent event;
        event.kind = kind;
        return event;
    }
};

// The latest picture, handed from the program thread to the window's thread.
class FrameExchange {
public:
    explicit FrameExchange(Uint32 frameEvent) : frameEvent_(frameEvent) {}
    // Program thread: replaces the picture and wakes the window's thread unless a wake-up is pending.
    void publish(const pc::Frame& frame);
    // Window's thread: calls use(frame) under the lock when a new picture came; false when none.
    template <class Use>
    bool take(Use&& use) {
        std::lock_guard lock(mutex_);
        if (!fresh_) return false;
        fresh_ = false;
        use(static_cast<const pc::Frame&>(frame_));
        return true;
    }

private:
    std::mutex mutex_;
    pc::Frame frame_;
    bool fresh_ = false;
    Uint32 frameEvent_;
};

class WindowHost final : public pc::Host {
public:
    using Clock = std::chrono::steady_clock;
    // Pictures are composed at the card's 70 frames a second while the screen changes or input
    // arrives, and ten times a second once all has been still for a while.
    static constexpr Clock::duration FRAME_INTERVAL = std::chrono::nanoseconds(1'000'000'000 / 70);
    static constexpr Clock::duration QUIET_INTERVAL = std::chrono::milliseconds(100);
    static constexpr Clock::duration QUIET_AFTER = std::chrono::milliseconds(500);
    static constexpr int BLINK_FRAMES = 16;  // text cursor: on and off for this many frames each

    WindowHost(pc::Machine& machine, FrameExchange& exchange, TonePlayer& sound);

    // pc::Host, on the program thread.
    void idle() override;
    void frame() override;
    void tone(int hz) override;
    bool realTime() const override { return true; }

    // The window's thread.
    void post(const HostEvent& event);
    void requestQuit();

private:
    bool applyEvents();
    void apply(const HostEvent& event);
    void quitIfAsked();
    void composeIfDue(Clock::time_point now);
    void writeScreenshot();
    bool cursorOn(Clock::time_point now) const;

    pc::Machine& machine_;
    FrameExchange& exchange_;
    TonePlayer& sound_;
    KeyboardTranslator keyboard_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HostEvent> events_;  // under mutex_
    bool quitAsked_ = false;        // under mutex_
    bool quitThrown_ = false;

    const Clock::time_point start_ = Clock::now();
    Clock::time_point nextFrame_ = start_;
    Clock::time_point lastActivity_ = start_;
    pc::Frame work_, shown_;
    bool anyShown_ = false;
};

}  // namespace host::window
