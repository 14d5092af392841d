// The front ends' pace: a retrace comes at once while the host has a reason to hurry and at its
// time otherwise, the machine's clock untouched by it; a picture is shown at the idle point
// where the program's drawing is done; the skeleton's queue, quit path and NumLock.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/firmware/firmware.h"
#include "platform/host/front_end.h"
#include "platform/pc/frame.h"
#include "platform/pc/vga.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t RETRACE_BIT = 0x08;
constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5;

// A host on virtual time (as the page's) that hurries when told to.
struct VirtualHost : pc::Harness {
    bool hurry = false;
    void idle() override {}
    bool retraceMayComeEarly() override { return hurry; }
};

// A host on real time whose waits are only counted.
struct RealTimeHost : pc::Harness {
    bool hurry = false;
    std::vector<uint64_t> waits;
    void idle() override {}
    bool realTime() const override { return true; }
    bool retraceMayComeEarly() override { return hurry; }
    void waitRealTime(uint64_t ns) override { waits.push_back(ns); }
};

using inputStatus = MachineFixture;

}  // namespace

TEST_F(inputStatus, a_retrace_waited_for_comes_at_its_time_or_at_once_and_the_clock_keeps_its_rate) {
    struct Case {
        bool hurry;
        uint64_t clockAfter;  // after the three reads of a retrace wait: on, off, on again
    } cases[] = {
        // Reads cost 20 us each; the wait for the end and the start moves the clock to the next frame.
        {false, pc::Vga::FRAME_NS},
        // The retrace comes as the reads ask for it: only the reads' own time passes.
        {true, 3 * 20'000},
    };
    for (const Case& c : cases) {
        pc::Machine& machine = makeMachine();
        VirtualHost host;
        host.hurry = c.hurry;
        machine.setHarness(&host);
        EXPECT_EQ(machine.in(INPUT_STATUS)&RETRACE_BIT, RETRACE_BIT) << c.hurry;  // a frame starts at 0
        EXPECT_EQ(machine.in(INPUT_STATUS)&RETRACE_BIT, 0) << c.hurry;
        EXPECT_EQ(machine.in(INPUT_STATUS)&RETRACE_BIT, RETRACE_BIT) << c.hurry;
        EXPECT_EQ(machine.nowNs(), c.clockAfter) << c.hurry;
        machine.setHarness(nullptr);
    }
}

TEST_F(inputStatus, a_real_time_wait_goes_through_the_host_unless_it_hurries) {
    pc::Machine& machine = this->machine();
    RealTimeHost host;
    machine.setHarness(&host);
    // Wait for the bit to change twice: the host is asked to wait each time, for at most a frame.
    for (int n = 0; n < 3; ++n) machine.in(INPUT_STATUS);
    ASSERT_FALSE(host.waits.empty());
    for (uint64_t ns : host.waits) EXPECT_LE(ns, pc::Vga::FRAME_NS);
    // Hurrying, every read that waits for a change finds it at once, and nothing waits.
    host.waits.clear();
    host.hurry = true;
    uint8_t bit = machine.in(INPUT_STATUS)&RETRACE_BIT;
    for (int n = 0; n < 6; ++n) {
        const uint8_t next = machine.in(INPUT_STATUS)&RETRACE_BIT;
        EXPECT_NE(next, bit) << n;
        bit = next;
    }
    EXPECT_TRUE(host.waits.empty());
    machine.setHarness(nullptr);
}

// ---------------------------------------------------------------- the composer's record

TEST(frameComposer, pending_is_what_the_next_update_would_show) {
    auto seq = [](pc::Vga& vga, uint8_t index, uint8_t value) {
        vga.writePort(SEQ_INDEX, index);
        vga.writePort(SEQ_DATA, value);
    };
    auto pointerAt = [&](pc::Vga& vga, int x, int y) {
        seq(vga, 0x06, 0x12);
        seq(vga, static_cast<uint8_t>(0x10 | (x & 7) << 5), static_cast<uint8_t>(x >> 3));
        seq(vga, static_cast<uint8_t>(0x11 | (y & 7) << 5), static_cast<uint8_t>(y >> 3));
        seq(vga, 0x12, 0x01);
    };
    struct Case {
        const char* what;
        std::function<void(pc::Vga&)> change;
        bool pending;
    } cases[] = {
        {"nothing", [](pc::Vga&) {}, false},
        {"the pointer's registers rewritten with what they hold", [&](pc::Vga& vga) { pointerAt(vga, 100, 200); },
         false},
        {"the pointer moved by a pixel", [&](pc::Vga& vga) { pointerAt(vga, 101, 200); }, true},
        {"the pointer hidden", [&](pc::Vga& vga) { seq(vga, 0x12, 0x00); }, true},
        {"a pixel", [](pc::Vga& vga) { vga.putPixel(639, 479, 9); }, true},
        {"a byte in the planes beyond the screen", [](pc::Vga& vga) { vga.setPlaneByte(0, 0x9600 + 10, 0xFF); }, false},
        {"a palette entry set to another colour", [](pc::Vga& vga) { vga.setDac(2, 1, 2, 3); }, true},
        {"a palette entry set to the colour it has", [](pc::Vga& vga) { vga.setDac(1, 0, 0, 42); }, false},
        {"the screen switched off", [](pc::Vga& vga) { vga.setScreenEnabled(false); }, true},
        {"a mode set", [](pc::Vga& vga) { vga.setMode(0x12); }, true},
    };
    for (const Case& c : cases) {
        pc::Vga vga{pc::VgaConfig{}};
        vga.setMode(0x12);
        pointerAt(vga, 100, 200);
        pc::FrameComposer composer;
        EXPECT_TRUE(composer.pending(vga)) << "nothing composed yet";
        composer.update(vga);
        c.change(vga);
        EXPECT_EQ(composer.pending(vga), c.pending) << c.what;
        // pending takes nothing: the update still sees the change, and after it nothing is pending.
        composer.update(vga);
        EXPECT_FALSE(composer.pending(vga)) << c.what;
    }
}

// ------------------------------------------------------------------- the skeleton

namespace {

struct Move {
    int x = 0, y = 0;
    bool move = true;
    bool isMove() const { return move; }
};

// A front end whose transport is a list: moves to apply, and the rows and waits it was asked for.
class ListFrontEnd final : public host::FrontEnd {
public:
    explicit ListFrontEnd(pc::Machine& machine) : FrontEnd(machine, QUIET) {}
    static constexpr host::FrameClock::duration QUIET = std::chrono::milliseconds(100);

    std::deque<Move> posted;
    struct Shown {
        int first, last;
    };
    std::vector<Shown> shown;
    std::vector<host::FrameClock::duration> waits;

private:
    bool applyInput(bool) override {
        if (posted.empty()) return false;
        for (const Move& m : posted) machine_.mouse().moveTo(m.x, m.y);
        posted.clear();
        return true;
    }
    bool inputWaiting() const override { return !posted.empty(); }
    void waitForInput(host::FrameClock::time_point until) override { waits.push_back(until - host::FrameClock::now()); }
    void wakeUp() override {}
    void show(const pc::Frame&, int first, int last) override { shown.push_back({first, last}); }
};

using frontEnd = MachineFixture;

}  // namespace

TEST_F(frontEnd, a_changed_picture_is_shown_at_the_idle_point_and_a_still_one_waits_for_the_user) {
    pc::Machine& machine = this->machine();
    machine.vga().setMode(0x12);
    ListFrontEnd host(machine);
    host.idle();  // the first picture, whole, then the wait for the user
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, 0);
    EXPECT_EQ(host.shown[0].last, 479);
    EXPECT_EQ(host.waits.size(), 1u);

    // The program drew a line: only its rows go out (the card records 64-byte blocks, which
    // may reach into the row before or after), at the next idle point.
    machine.vga().fillSpan(10, 300, 123, 4);
    host.idle();
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_GE(host.shown[1].first, 122);
    EXPECT_LE(host.shown[1].first, 123);
    EXPECT_GE(host.shown[1].last, 123);
    EXPECT_LE(host.shown[1].last, 124);

    // Nothing new: nothing is shown, and the idle point waits for input, at most the quiet interval.
    host.idle();
    EXPECT_EQ(host.shown.size(), 2u);
    ASSERT_EQ(host.waits.size(), 3u);
    for (auto wait : host.waits) {
        EXPECT_GT(wait, std::chrono::milliseconds(0));
        EXPECT_LE(wait, ListFrontEnd::QUIET);
    }

    // Input taken: the program goes on at once to answer it, and what it draws shows at the
    // idle point after.
    host.posted.push_back({300, 200});
    host.idle();
    EXPECT_EQ(host.waits.size(), 3u);
    machine.vga().putPixel(7, 300, 2);
    host.idle();
    EXPECT_EQ(host.shown.size(), 3u);
}

TEST_F(frontEnd, retraces_hurry_from_input_until_the_program_waits_again_with_nothing_new) {
    pc::Machine& machine = this->machine();
    machine.vga().setMode(0x12);
    ListFrontEnd host(machine);
    host.idle();  // the first picture
    host.idle();  // and nothing new
    EXPECT_FALSE(host.retraceMayComeEarly()) << "idle on a still screen: whole frames";
    host.posted.push_back({200, 100});
    EXPECT_TRUE(host.retraceMayComeEarly()) << "input waiting";
    host.idle();
    EXPECT_TRUE(host.retraceMayComeEarly()) << "input taken: the program is answering it";
    machine.vga().putPixel(5, 5, 1);
    host.idle();  // the answer is shown; nothing new came
    EXPECT_FALSE(host.retraceMayComeEarly());
    machine.vga().putPixel(6, 5, 1);
    EXPECT_TRUE(host.retraceMayComeEarly()) << "a picture not shown yet";
}

TEST_F(frontEnd, a_quit_leaves_once_through_the_programs_exit) {
    pc::Machine& machine = this->machine();
    ListFrontEnd host(machine);
    host.requestQuit();
    EXPECT_TRUE(host.retraceMayComeEarly()) << "on its way out, the program waits for nothing";
    EXPECT_THROW(host.idle(), pc::QuitRequest);
    EXPECT_NO_THROW(host.idle()) << "the program's exit path runs on without another request";
    EXPECT_NO_THROW(host.frame());
}

TEST_F(frontEnd, in_the_text_mode_an_idle_point_waits_no_longer_than_the_cursors_next_blink) {
    pc::Machine& machine = this->machine();
    machine.vga().setMode(0x03);
    ListFrontEnd host(machine);
    host.idle();  // the first picture
    for (int n = 0; n < 3; ++n) host.idle();
    ASSERT_FALSE(host.waits.empty());
    for (auto wait : host.waits) EXPECT_LE(wait, host::FRAME * host::BLINK_FRAMES);
}

TEST_F(frontEnd, numlock_is_the_keyboard_bios_flag) {
    pc::Machine& machine = this->machine();
    struct Case {
        uint8_t before, after;
    } cases[] = {{0x20, 0x00}, {0x00, 0x20}, {0x63, 0x43}, {0xDF, 0xFF}};
    for (const Case& c : cases) {
        machine.poke(0x417, c.before);
        EXPECT_EQ(pc::firmwareOf(machine).keyboard().numLock(), (c.before & 0x20) != 0) << int(c.before);
        pc::firmwareOf(machine).keyboard().toggleNumLock();
        EXPECT_EQ(machine.peek(0x417), c.after) << int(c.before);
    }
}

TEST(eventQueue, keeps_the_last_of_a_run_of_moves_and_drops_beyond_its_limit) {
    host::EventQueue<Move> queue(4);
    queue.post({1, 1});
    queue.post({2, 2});         // replaces the move before it
    queue.post({0, 0, false});  // a press
    queue.post({3, 3});
    queue.post({0, 0, false});
    queue.post({0, 0, false});  // the fifth: dropped
    const std::deque<Move> events = queue.take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].x, 2);
    EXPECT_FALSE(events[1].move);
    EXPECT_EQ(events[2].x, 3);
    EXPECT_TRUE(queue.empty());
    // A wait with an event waiting returns at once; so does one after wake().
    queue.post({4, 4});
    const auto start = host::FrameClock::now();
    queue.waitUntil(start + std::chrono::seconds(5));
    queue.take();
    queue.wake();
    queue.waitUntil(start + std::chrono::seconds(5));
    EXPECT_LT(host::FrameClock::now() - start, std::chrono::seconds(1));
}
