#include "platform/host/front_end.h"

#include <algorithm>

namespace host {

namespace {

constexpr int TEXT_MODE = 0x03;

}  // namespace

FrontEnd::FrontEnd(pc::Machine& machine, FrameClock::duration quietInterval)
    : machine_(machine), quietInterval_(quietInterval) {}

void FrontEnd::idle() {
    // Once the program is on its way out there is nothing left to wait for.
    if (quitThrown_) return;
    answering_ = applyInput(true);
    quitIfAsked();
    // What the program drew for the last input is done: it shows now. Input taken, the
    // program goes on at once to answer it; otherwise it waits for the user.
    showChanges(FrameClock::now());
    if (!answering_) {
        waitForInput(nextDue(FrameClock::now()));
        answering_ = applyInput(true);
        quitIfAsked();
        showChanges(FrameClock::now());
    }
    settle(FrameClock::now());
}

void FrontEnd::frame() {
    if (quitThrown_) return;
    if (applyInput(false)) answering_ = true;
    quitIfAsked();
    // Long work that never waits for input still shows its progress, a picture a frame.
    const FrameClock::time_point now = FrameClock::now();
    if (now >= nextFrame_) {
        showChanges(now);
        nextFrame_ = now + FRAME;
    }
    settle(now);
}

bool FrontEnd::retraceMayComeEarly() {
    return quitThrown_ || quitRequested() || answering_ || inputWaiting() || composer_.pending(machine_.vga());
}

void FrontEnd::waitRealTime(uint64_t ns) { waitForInput(FrameClock::now() + std::chrono::nanoseconds(ns)); }

void FrontEnd::requestQuit() {
    quitAsked_ = true;
    wakeUp();
}

bool FrontEnd::quitRequested() const { return quitAsked_; }

void FrontEnd::quitIfAsked() {
    if (quitThrown_ || !quitRequested()) return;
    quitThrown_ = true;
    throw pc::QuitRequest{};
}

bool FrontEnd::cursorOn(FrameClock::time_point now) const {
    const auto frames = (now - start_) / FRAME;
    return (frames / BLINK_FRAMES) % 2 == 0;
}

FrameClock::time_point FrontEnd::nextDue(FrameClock::time_point now) const {
    FrameClock::time_point due = now + quietInterval_;
    if (machine_.vga().mode() == TEXT_MODE) {
        const auto blinks = (now - start_) / (FRAME * BLINK_FRAMES);
        due = std::min(due, start_ + (blinks + 1) * (FRAME * BLINK_FRAMES));
    }
    return due;
}

bool FrontEnd::showChanges(FrameClock::time_point now) {
    if (!composer_.update(machine_.vga(), cursorOn(now)) || composer_.changedFirstRow() < 0) return false;
    show(composer_.frame(), composer_.changedFirstRow(), composer_.changedLastRow());
    return true;
}

}  // namespace host
