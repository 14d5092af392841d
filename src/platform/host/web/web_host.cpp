// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include "platform/host/web/web_host.h"

#include "platform/firmware/firmware.h"

#include <emscripten.h>

#include <algorithm>

namespace host::web {

namespace {

constexpr uint32_t KEYBOARD_FLAGS = 0x417;  // BIOS data 0040:0017h
constexpr uint8_t NUM_LOCK_FLAG = 0x20;
constexpr size_t MAX_QUEUED_EVENTS = 256;
constexpr size_t BIOS_KEY_BUFFER = 15;

// The page's script (page.js) does the browser's part; these only hand it the data.
EM_JS(void, torv2_js_draw, (const uint8_t* rgba, int width, int height), {
    Module.torv2Draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, torv2_js_tone, (int hz), { Module.torv2Tone(hz); });
EM_JS(void, torv2_js_persist, (), { Module.torv2Persist(); });
// Sleeps for ms milliseconds unless the page wakes the program first (Module.torv2Wake).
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

}  // namespace

// --------------------------------------------------------------------- Page

void Page::post(const PageEvent& event) {
    // Only the latest position of a run of moves matters.
    if (event.kind == PageEvent::Kind::Move && !events_.empty() && events_.back().kind == PageEvent::Kind::Move)
        events_.back() = event;
    else if (events_.size() < MAX_QUEUED_EVENTS)
        events_.push_back(event);
    torv2_js_wake();
}

void Page::restartOn(const std::string& disk) {
    disk_ = disk;
    quitAsked_ = true;
    torv2_js_wake();
}

std::deque<PageEvent> Page::takeEvents() {
    std::deque<PageEvent> events;
    events.swap(events_);
    return events;
}

void Page::wait(double ms) { torv2_js_wait(ms); }

// ------------------------------------------------------------------ WebHost

WebHost::WebHost(pc::Machine& machine, Page& page)
    : machine_(machine), page_(page), start_(emscripten_get_now()), nextFrame_(start_), lastActivity_(start_) {}

WebHost::~WebHost() {
    // What the program wrote last is kept, whatever way it ended.
    if (persistAt_ != 0) torv2_js_persist();
}

void WebHost::idle() {
    // Once the program is on its way out there is nothing left to wait for.
    if (quitThrown_) return;
    bool applied = applyEvents(true);
    quitIfAsked();
    if (!applied) {
        const double now = emscripten_get_now();
        double until = nextFrame_;
        if (persistAt_ != 0) until = std::min(until, persistAt_);
        // The machine's clock ran ahead (retrace waits): the page's clock catches up first.
        const double ahead = static_cast<double>(machine_.nowNs()) / 1e6 - (now - start_);
        until = std::max(until, now + ahead);
        if (until > now) Page::wait(until - now);
        applyEvents(true);
        quitIfAsked();
    }
    followClock();
    const double now = emscripten_get_now();
    composeIfDue(now);
    persistIfDue(now);
}

void WebHost::frame() {
    if (quitThrown_) return;
    applyEvents(false);
    quitIfAsked();
    composeIfDue(emscripten_get_now());
}

void WebHost::tone(int hz) {
    // The program's tone lengths are busy-wait counts that take no time here: every tone
    // started sounds for a fixed short time, queued behind the previous one.
    if (hz > 0) torv2_js_tone(hz);
}

bool WebHost::applyEvents(bool keys) {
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
    while (keys && !keys_.empty() && pc::firmwareOf(machine_).keyboard().queued() < BIOS_KEY_BUFFER) {
        apply(keys_.front());
        keys_.pop_front();
        any = true;
    }
    if (!any) return false;
    // Input wakes the picture up, and what it leads the program to write is saved soon after.
    const double now = emscripten_get_now();
    lastActivity_ = now;
    nextFrame_ = std::min(nextFrame_, now + FRAME_MS);
    persistAt_ = now + PERSIST_AFTER_MS;
    return true;
}

void WebHost::apply(const PageEvent& event) {
    switch (event.kind) {
    case PageEvent::Kind::Key: {
        const bool numLock = (machine_.peek(KEYBOARD_FLAGS) & NUM_LOCK_FLAG) != 0;
        const DomKeyPress press{event.code, event.key, event.shift, event.ctrl, event.alt};
        if (auto key = mapDomKey(press, numLock)) machine_.pushKey(key->character, key->scan);
        return;
    }
    case PageEvent::Kind::NumLock:
        machine_.poke(KEYBOARD_FLAGS, machine_.peek(KEYBOARD_FLAGS) ^ NUM_LOCK_FLAG);
        return;
    case PageEvent::Kind::Move:
        machine_.mouse().moveTo(event.x, event.y);
        return;
    case PageEvent::Kind::Press:
        machine_.mouse().press();
        return;
    case PageEvent::Kind::Release:
        machine_.mouse().release();
        return;
    }
}

void WebHost::quitIfAsked() {
    if (!page_.quitAsked() || quitThrown_) return;
    quitThrown_ = true;
    throw pc::HostQuitRequest{};
}

void WebHost::followClock() {
    const auto real = static_cast<uint64_t>((emscripten_get_now() - start_) * 1e6);
    const uint64_t machine = machine_.nowNs();
    if (real > machine) machine_.advanceVirtual(real - machine);
}

void WebHost::composeIfDue(double now) {
    if (now < nextFrame_) return;
    const auto frames = static_cast<int64_t>((now - start_) / FRAME_MS);
    pc::composeFrame(machine_.vga(), work_, (frames / BLINK_FRAMES) % 2 == 0);
    const bool changed = !anyShown_ || work_.width != shown_.width || work_.height != shown_.height ||
                         work_.pixels != shown_.pixels;
    if (changed && work_.width > 0 && work_.height > 0) {
        lastActivity_ = now;
        rgba_.resize(work_.pixels.size() * 4);
        for (size_t i = 0; i < work_.pixels.size(); ++i) {
            const uint32_t p = work_.pixels[i];
            rgba_[4 * i] = static_cast<uint8_t>(p >> 16);
            rgba_[4 * i + 1] = static_cast<uint8_t>(p >> 8);
            rgba_[4 * i + 2] = static_cast<uint8_t>(p);
            rgba_[4 * i + 3] = 0xFF;
        }
        torv2_js_draw(rgba_.data(), work_.width, work_.height);
        std::swap(work_, shown_);
        anyShown_ = true;
    }
    const bool quiet = now - lastActivity_ >= QUIET_AFTER_MS;
    const double quietMs = shown_.height == TEXT_MODE_HEIGHT ? QUIET_TEXT_MS : QUIET_MS;
    nextFrame_ = now + (quiet ? quietMs : FRAME_MS);
}

void WebHost::persistIfDue(double now) {
    if (persistAt_ == 0 || now < persistAt_) return;
    persistAt_ = 0;
    torv2_js_persist();
}

}  // namespace host::web

#endif  // __EMSCRIPTEN__
