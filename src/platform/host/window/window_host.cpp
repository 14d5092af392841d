/*
 * Carries data between two threads: input events go from the window's thread into the machine,
 * while changed picture rows and title notices go back. Both return paths work alike: the program
 * thread stores data under a mutex, sets a fresh flag and pushes an SDL event that carries only
 * its type, and the window's thread then takes the data and clears the flag. Input waits in a
 * queue until the program thread drains it, so the code here changes the machine on that thread
 * alone. A screenshot request travels in the same queue and answers through the title notice.
 */
#include "platform/host/window/window_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/host/user_input.h"

namespace host::window {

namespace fs = std::filesystem;

namespace {

constexpr int MAX_SCREENSHOTS_A_SECOND = 999;

}  // namespace

std::string screenshotName(const std::tm& local, int number) {
    char name[64];
    const int n = std::snprintf(name, sizeof name, "torv2util-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the length it wanted, or a negative number on failure. The clamp to 0-63
    // keeps the string within what the buffer holds.
    std::string result(name, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof name) - 1)));
    if (number > 0) result += "-" + std::to_string(number);
    return result + ".png";
}

fs::path defaultScreenshotDir() {
    const fs::path folder = host::defaultScreenshotFolder();
    return folder.empty() ? fs::path(".") : folder;
}

// ------------------------------------------------------------- TitleNotice

void TitleNotice::post(std::string text) {
    {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
        fresh_ = true;
    }
    // The event is only a wake-up. Two posts before a take leave the later text, and the second
    // event then finds nothing fresh.
    SDL_Event event{};
    event.type = noticeEvent_;
    SDL_PushEvent(&event);
}

bool TitleNotice::take(std::string& text) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    fresh_ = false;
    text = text_;
    return true;
}

// ------------------------------------------------------------ FrameExchange

void FrameExchange::publish(const pc::Frame& frame, int first, int last) {
    // Out-of-range rows are cut off: -3..500 of a 480-row picture becomes 0..479. A range left
    // empty publishes nothing.
    first = std::max(first, 0);
    last = std::min(last, frame.height - 1);
    if (frame.width <= 0 || first > last) return;
    {
        // Rows still pending go out again with these.
        std::lock_guard lock(mutex_);
        // Pending 10..20 and new 40..50 become 10..50, since a batch holds one unbroken range.
        // After a size change the pending rows no longer fit, so the whole picture goes out.
        if (fresh_) {
            if (pending_.width != frame.width || pending_.height != frame.height) {
                first = 0;
                last = frame.height - 1;
            } else {
                first = std::min(first, pending_.first);
                last = std::max(last, pending_.last);
            }
        }
    }
    // Copying needs no lock, as only the program thread touches staging_. If the window's thread
    // takes the pending batch meanwhile, the widened range merely repeats some rows.
    const size_t width = static_cast<size_t>(frame.width);
    staging_.width = frame.width;
    staging_.height = frame.height;
    staging_.first = first;
    staging_.last = last;
    staging_.pixels.assign(frame.pixels.begin() + static_cast<std::ptrdiff_t>(width * first),
                           frame.pixels.begin() + static_cast<std::ptrdiff_t>(width * (last + 1)));
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // The batch swapped out is already covered by the new range, so it can be overwritten next
        // time, its pixel storage reused. If it was still fresh, its wake-up is outstanding and a
        // second is not needed.
        std::swap(staging_, pending_);
        wake = !fresh_;
        fresh_ = true;
    }
    if (!wake) return;
    SDL_Event event{};
    event.type = frameEvent_;
    SDL_PushEvent(&event);
}

bool FrameExchange::take(FrameRows& rows) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    fresh_ = false;
    std::swap(rows, pending_);
    return true;
}

// --------------------------------------------------------------- WindowHost

WindowHost::WindowHost(pc::Machine& machine, FrameExchange& exchange, TonePlayer& sound, TitleNotice& notice,
                       std::filesystem::path screenshotDir)
    : FrontEnd(machine, QUIET_INTERVAL),
      exchange_(exchange),
      sound_(sound),
      notice_(notice),
      screenshotDir_(std::move(screenshotDir)) {}

void WindowHost::tone(int hz) {
    // The program's tone lengths are busy-wait counts that take no time here: every tone
    // started sounds for a fixed short time, queued behind the previous one.
    if (hz > 0) sound_.play(hz);
}

bool WindowHost::applyInput(bool /*atIdlePoint*/) {
    // Every key goes to the BIOS buffer at once, as the keyboard's interrupt puts it there.
    const std::deque<HostEvent> events = events_.take();
    for (const HostEvent& event : events) apply(event);
    return !events.empty();
}

bool WindowHost::quitRequested() const {
    // A termination signal (host/signals.h) ends the run as a closed window does.
    return FrontEnd::quitRequested() || pendingTerminationSignal() != 0;
}

void WindowHost::apply(const HostEvent& event) {
    switch (event.kind) {
    case HostEvent::Kind::Key:
        // Num Lock changes the state that later keyDown calls receive and puts no key in the
        // buffer.
        if (event.key.scancode == SDL_SCANCODE_NUMLOCKCLEAR) {
            toggleNumLock();
            return;
        }
        if (auto key = keyboard_.keyDown(event.key, numLock())) machine_.pushKey(key->character, key->scan);
        return;
    case HostEvent::Kind::Text:
        for (const BiosKey& key : keyboard_.text(event.text)) machine_.pushKey(key.character, key.scan);
        return;
    case HostEvent::Kind::Move: machine_.mouse().moveTo(event.x, event.y); return;
    case HostEvent::Kind::Press: machine_.mouse().press(); return;
    case HostEvent::Kind::Release: machine_.mouse().release(); return;
    case HostEvent::Kind::Screenshot: writeScreenshot(); return;
    }
}

void WindowHost::writeScreenshot() {
    auto report = [this](const std::string& text) {
        const std::string line = host::printable(text);  // the folder may be anything the user named
        std::fprintf(stderr, "torv2util: %s\n", line.c_str());
        notice_.post(line);
    };
    std::error_code error;
    // The result here is not checked; the is_directory test below decides, so a folder that
    // already exists is fine.
    fs::create_directories(screenshotDir_, error);
    if (!fs::is_directory(screenshotDir_, error)) {
        report("screenshot not saved: cannot make the folder " + screenshotDir_.string());
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int n = 0; n <= MAX_SCREENSHOTS_A_SECOND; ++n) {
        const fs::path file = screenshotDir_ / screenshotName(local, n);
        // symlink_status does not follow links, so even a dangling link counts as a taken name and
        // is not written through.
        if (fs::exists(fs::symlink_status(file, error))) continue;
        pc::Frame picture;
        // Composed afresh from the card, with the cursor's blink phase of this moment,
        // independently of the rows exchanged with the window.
        pc::composeFrame(machine_.vga(), picture, cursorOn(FrameClock::now()));
        const std::string problem = pc::writePng(file.string(), picture);
        if (!problem.empty()) {
            report("screenshot not saved: " + problem);
            return;
        }
        // If no absolute path can be formed, the message falls back to the path as used for
        // writing.
        const fs::path where = fs::absolute(file, error);
        report("screenshot saved to " + (error ? file : where).string());
        return;
    }
    report("screenshot not saved: " + std::to_string(MAX_SCREENSHOTS_A_SECOND + 1) + " taken this second already");
}

}  // namespace host::window
