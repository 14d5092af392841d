// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include "platform/host/web/web_host.h"

#include "platform/firmware/firmware.h"

#include <emscripten.h>

#include <algorithm>

namespace host::web {

namespace {

// The page's script (page.js) does the browser's part; these only hand it the data.
// Rows first..last of the width x height picture at rgba changed.
// clang-format off
EM_JS(void, torv2_js_draw, (const uint8_t* rgba, int width, int height, int first, int last), {
    Module.torv2Draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first, last);
});
EM_JS(void, torv2_js_tone, (int hz), { Module.torv2Tone(hz); });
EM_JS(void, torv2_js_persist, (), { Module.torv2Persist(); });
// clang-format on
// Sleeps for ms milliseconds unless the page wakes the program first (Module.torv2Wake).
// clang-format off
EM_JS(void, torv2_js_wait, (double ms), {
    return Asyncify.handleSleep(function(wakeUp) {
        var done = false;
        var timer = 0;
        var finish = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            Module.torv2Wake = null;
            wakeUp();
        };
        timer = setTimeout(finish, ms);
        // Called from event handlers, which may run inside the program's own calls: the
        // program is taken up again once the handler has returned.
        Module.torv2Wake = function() { Promise.resolve().then(finish); };
    });
});
EM_JS(void, torv2_js_wake, (), {
    if (Module.torv2Wake) Module.torv2Wake();
});
// clang-format on

}  // namespace

// --------------------------------------------------------------------- Page

void Page::post(const PageEvent& event) {
    events_.post(event);
    torv2_js_wake();
}

void Page::restartOn(const std::string& disk) {
    disk_ = disk;
    quitAsked_ = true;
    torv2_js_wake();
}

void Page::wait(double ms) { torv2_js_wait(ms); }

void Page::wake() { torv2_js_wake(); }

// ------------------------------------------------------------------ WebHost

WebHost::WebHost(pc::Machine& machine, Page& page)
    : FrontEnd(machine, QUIET_INTERVAL), page_(page), start_(emscripten_get_now()) {}

WebHost::~WebHost() {
    // What the program wrote last is kept, whatever way it ended.
    if (persistAt_ != FrameClock::time_point{}) torv2_js_persist();
}

void WebHost::tone(int hz) {
    // The program's tone lengths are busy-wait counts that take no time here: every tone
    // started sounds for a fixed short time, queued behind the previous one.
    if (hz > 0) torv2_js_tone(hz);
}

bool WebHost::applyInput(bool atIdlePoint) {
    std::deque<PageEvent> events = page_.takeEvents();
    bool any = false;
    for (PageEvent& event : events) {
        if (event.kind == PageEvent::Kind::Key) {
            keys_.push_back(std::move(event));
            continue;
        }
        apply(event);
        any = true;
    }
    // Keys reach the BIOS buffer where the program waits for input, as many as it holds: a
    // key typed ahead waits its turn rather than being lost.
    while (atIdlePoint && !keys_.empty() && pc::firmwareOf(machine_).keyboard().queued() < KEY_BUFFER_KEYS) {
        apply(keys_.front());
        keys_.pop_front();
        any = true;
    }
    // What input leads the program to write is saved soon after.
    if (any) persistAt_ = FrameClock::now() + PERSIST_AFTER;
    return any;
}

bool WebHost::inputWaiting() const {
    return page_.eventsWaiting() || (!keys_.empty() && pc::firmwareOf(machine_).keyboard().queued() < KEY_BUFFER_KEYS);
}

void WebHost::waitForInput(FrameClock::time_point until) {
    if (persistAt_ != FrameClock::time_point{}) until = std::min(until, persistAt_);
    const FrameClock::time_point now = FrameClock::now();
    // The machine's clock ran ahead (retrace waits): the page's clock catches up first.
    const double ahead = static_cast<double>(machine_.nowNs()) / 1e6 - (emscripten_get_now() - start_);
    double ms = std::chrono::duration<double, std::milli>(until - now).count();
    ms = std::max(ms, ahead);
    if (ms > 0) Page::wait(ms);
}

void WebHost::apply(const PageEvent& event) {
    switch (event.kind) {
    case PageEvent::Kind::Key: {
        const DomKeyPress press{event.code, event.key, event.shift, event.ctrl, event.alt};
        if (auto key = mapDomKey(press, numLock())) machine_.pushKey(key->character, key->scan);
        return;
    }
    case PageEvent::Kind::NumLock: toggleNumLock(); return;
    case PageEvent::Kind::Move: machine_.mouse().moveTo(event.x, event.y); return;
    case PageEvent::Kind::Press: machine_.mouse().press(); return;
    case PageEvent::Kind::Release: machine_.mouse().release(); return;
    }
}

void WebHost::followClock() {
    const auto real = static_cast<uint64_t>((emscripten_get_now() - start_) * 1e6);
    const uint64_t machine = machine_.nowNs();
    if (real > machine) machine_.advanceVirtual(real - machine);
}

void WebHost::show(const pc::Frame& frame, int first, int last) {
    // Only the changed rows are converted and handed over; the canvas keeps the rest.
    const size_t width = static_cast<size_t>(frame.width);
    rgba_.resize(frame.pixels.size() * 4);
    for (size_t i = width * static_cast<size_t>(first); i < width * static_cast<size_t>(last + 1); ++i) {
        const uint32_t p = frame.pixels[i];
        rgba_[4 * i] = static_cast<uint8_t>(p >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(p);
        rgba_[4 * i + 3] = 0xFF;
    }
    torv2_js_draw(rgba_.data(), frame.width, frame.height, first, last);
}

void WebHost::settle(FrameClock::time_point now) {
    followClock();
    if (persistAt_ == FrameClock::time_point{} || now < persistAt_) return;
    persistAt_ = FrameClock::time_point{};
    torv2_js_persist();
}

}  // namespace host::web

#endif  // __EMSCRIPTEN__
