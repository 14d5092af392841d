// The program thread's side of the window: it takes the window's input events into the machine,
// composes the pictures the window shows, and sounds the speaker's tones.
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/front_end.h"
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
    bool isMove() const { return kind == Kind::Move; }
};

// A line for the window's title (where a screenshot went), handed from the program thread to
// the window's thread, which shows it for a few seconds.
class TitleNotice {
public:
    explicit TitleNotice(Uint32 noticeEvent) : noticeEvent_(noticeEvent) {}
    void post(std::string text);   // any thread
    bool take(std::string& text);  // window's thread: false when nothing new came
private:
    std::mutex mutex_;
    std::string text_;
    bool fresh_ = false;
    Uint32 noticeEvent_;
};

// The screenshot's file name for a local time: torv2util-YYYYMMDD-HHMMSS.png, and for the
// second and later shots of the same second torv2util-YYYYMMDD-HHMMSS-1.png, -2, ...
std::string screenshotName(const std::tm& local, int number);

// The folder screenshots go to when none is set: a torv2util folder in the desktop's Pictures
// folder, else the data folder ($XDG_DATA_HOME/torv2util, by default ~/.local/share/torv2util).
std::filesystem::path defaultScreenshotDir();

// Rows of the picture: rows first..last (inclusive) of a width x height picture, row by row.
struct FrameRows {
    int width = 0, height = 0;
    int first = -1, last = -1;  // -1: no rows
    std::vector<uint32_t> pixels;
    bool empty() const { return first < 0; }
};

// What changed in the picture, handed from the program thread to the window's thread. The
// program thread copies the changed rows out of its persistent picture into a batch of its
// own and swaps that with the pending one; the window's thread swaps the pending batch with
// its own and uploads it outside the lock. Rows the window has not taken yet go out again
// with the next batch, so none is ever lost.
class FrameExchange {
public:
    explicit FrameExchange(Uint32 frameEvent) : frameEvent_(frameEvent) {}
    // Program thread: rows first..last of frame changed; wakes the window's thread unless a
    // wake-up is pending.
    void publish(const pc::Frame& frame, int first, int last);
    // Window's thread: swaps the pending rows into rows; false when nothing new came.
    bool take(FrameRows& rows);

private:
    std::mutex mutex_;
    FrameRows pending_;   // under mutex_
    bool fresh_ = false;  // under mutex_
    FrameRows staging_;   // the program thread's
    Uint32 frameEvent_;
};

// The window's transport: SDL's input from the window's thread, the changed rows handed to it,
// the speaker's tones; the pace, the blink and the way out are the front end's.
class WindowHost final : public FrontEnd {
public:
    // A termination signal (host/signals.h) is seen this often while nothing happens.
    static constexpr FrameClock::duration QUIET_INTERVAL = std::chrono::milliseconds(100);

    WindowHost(pc::Machine& machine, FrameExchange& exchange, TonePlayer& sound, TitleNotice& notice,
               std::filesystem::path screenshotDir);

    void tone(int hz) override;
    bool realTime() const override { return true; }

    // The window's thread.
    void post(const HostEvent& event) { events_.post(event); }

private:
    bool applyInput(bool atIdlePoint) override;
    bool inputWaiting() const override { return !events_.empty(); }
    void waitForInput(FrameClock::time_point until) override { events_.waitUntil(until); }
    void wakeUp() override { events_.wake(); }
    void show(const pc::Frame& frame, int first, int last) override { exchange_.publish(frame, first, last); }
    void settle(FrameClock::time_point) override { sound_.settle(); }
    bool quitRequested() const override;

    void apply(const HostEvent& event);
    void writeScreenshot();

    FrameExchange& exchange_;
    TonePlayer& sound_;
    TitleNotice& notice_;
    std::filesystem::path screenshotDir_;
    KeyboardTranslator keyboard_;
    EventQueue<HostEvent> events_;
};

}  // namespace host::window
