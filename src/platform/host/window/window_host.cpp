#include "platform/host/window/window_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host::window {

namespace {

constexpr uint32_t KEYBOARD_FLAGS = 0x417;  // BIOS data 0040:0017h
constexpr uint8_t NUM_LOCK_FLAG = 0x20;
constexpr int MAX_SCREENSHOTS = 999;

}  // namespace

// ------------------------------------------------------------ FrameExchange

void FrameExchange::publish(const pc::Frame& frame) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        frame_.width = frame.width;
        frame_.height = frame.height;
        frame_.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        wake = !fresh_;
        fresh_ = true;
    }
    if (!wake) return;
    SDL_Event event{};
    event.type = frameEvent_;
    SDL_PushEvent(&event);
}

// --------------------------------------------------------------- WindowHost

WindowHost::WindowHost(pc::Machine& machine, FrameExchange& exchange, TonePlayer& sound)
    : machine_(machine), exchange_(exchange), sound_(sound) {}

void WindowHost::post(const HostEvent& event) {
    {
        std::lock_guard lock(mutex_);
        // Only the latest position of a run of moves matters.
        if (event.kind == HostEvent::Kind::Move && !events_.empty() && events_.back().kind == HostEvent::Kind::Move)
            events_.back() = event;
        else
            events_.push_back(event);
    }
    wake_.notify_one();
}

void WindowHost::requestQuit() {
    {
        std::lock_guard lock(mutex_);
        quitAsked_ = true;
    }
    wake_.notify_one();
}

void WindowHost::idle() {
    // Once the program is on its way out there is nothing left to wait for.
    if (quitThrown_) return;
    bool applied = applyEvents();
    quitIfAsked();
    if (!applied) {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, nextFrame_, [this] { return !events_.empty() || quitAsked_; });
        lock.unlock();
        applyEvents();
        quitIfAsked();
    }
    composeIfDue(Clock::now());
    sound_.settle();
}

void WindowHost::frame() {
    if (quitThrown_) return;
    applyEvents();
    quitIfAsked();
    composeIfDue(Clock::now());
    sound_.settle();
}

void WindowHost::tone(int hz) {
    // The program's tone lengths are busy-wait counts that take no time here: every tone
    // started sounds for a fixed short time, queued behind the previous one.
    if (hz > 0) sound_.play(hz);
}

bool WindowHost::applyEvents() {
    std::deque<HostEvent> events;
    {
        std::lock_guard lock(mutex_);
        events.swap(events_);
    }
    if (events.empty()) return false;
    for (const HostEvent& event : events) apply(event);
    // Input wakes the picture up: what it changes is shown within a frame.
    const Clock::time_point now = Clock::now();
    lastActivity_ = now;
    nextFrame_ = std::min(nextFrame_, now + FRAME_INTERVAL);
    return true;
}

void WindowHost::apply(const HostEvent& event) {
    switch (event.kind) {
    case HostEvent::Kind::Key: {
        const uint8_t flags = machine_.peek(KEYBOARD_FLAGS);
        if (event.key.scancode == SDL_SCANCODE_NUMLOCKCLEAR) {
            machine_.poke(KEYBOARD_FLAGS, flags ^ NUM_LOCK_FLAG);
            return;
        }
        if (auto key = keyboard_.keyDown(event.key, (flags & NUM_LOCK_FLAG) != 0))
            machine_.pushKey(key->character, key->scan);
        return;
    }
    case HostEvent::Kind::Text:
        for (const BiosKey& key : keyboard_.text(event.text)) machine_.pushKey(key.character, key.scan);
        return;
    case HostEvent::Kind::Move:
        machine_.mouse().moveTo(event.x, event.y);
        return;
    case HostEvent::Kind::Press:
        machine_.mouse().press();
        return;
    case HostEvent::Kind::Release:
        machine_.mouse().release();
        return;
    case HostEvent::Kind::Screenshot:
        writeScreenshot();
        return;
    }
}

void WindowHost::quitIfAsked() {
    bool asked;
    {
        std::lock_guard lock(mutex_);
        asked = quitAsked_;
    }
    if (!asked || quitThrown_) return;
    quitThrown_ = true;
    throw pc::HostQuitRequest{};
}

bool WindowHost::cursorOn(Clock::time_point now) const {
    const auto frames = (now - start_) / FRAME_INTERVAL;
    return (frames / BLINK_FRAMES) % 2 == 0;
}

void WindowHost::composeIfDue(Clock::time_point now) {
    if (now < nextFrame_) return;
    pc::composeFrame(machine_.vga(), work_, cursorOn(now));
    const bool changed = !anyShown_ || work_.width != shown_.width || work_.height != shown_.height ||
                         work_.pixels != shown_.pixels;
    if (changed) {
        lastActivity_ = now;
        exchange_.publish(work_);
        std::swap(work_, shown_);
        anyShown_ = true;
    }
    const bool quiet = now - lastActivity_ >= QUIET_AFTER;
    nextFrame_ = now + (quiet ? QUIET_INTERVAL : FRAME_INTERVAL);
}

void WindowHost::writeScreenshot() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (int n = 1; n <= MAX_SCREENSHOTS; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "torv2-%03d.png", n);
        if (fs::exists(name, error)) continue;
        pc::Frame picture;
        pc::composeFrame(machine_.vga(), picture, cursorOn(Clock::now()));
        std::string problem = pc::writePng(name, picture);
        if (!problem.empty()) {
            std::fprintf(stderr, "torv2util: screenshot not written: %s\n", problem.c_str());
            return;
        }
        fs::path where = fs::absolute(name, error);
        std::printf("Screenshot written to %s\n", (error ? fs::path(name) : where).string().c_str());
        std::fflush(stdout);
        return;
    }
    std::fprintf(stderr, "torv2util: screenshot not written: torv2-001.png to torv2-%03d.png all exist\n",
                 MAX_SCREENSHOTS);
}

}  // namespace host::window
