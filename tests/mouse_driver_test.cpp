// The mouse driver: presses and releases as the program's polls see them.
#include <gtest/gtest.h>

#include "platform/firmware/mouse.h"
#include "platform/pc/machine.h"
#include "platform/system.h"

namespace {

struct Report {
    uint16_t ax, bx, cx, dx;
};

Report call(pc::Mouse& mouse, uint16_t function, uint16_t bx = 0) {
    pc::Registers r;
    r.ax = function;
    r.bx = bx;
    mouse.interrupt33(r);
    return {r.ax, r.bx, r.cx, r.dx};
}

// Bit 0 of the button state each status function reports.
bool leftDown(pc::Mouse& mouse, uint16_t function) {
    Report r = call(mouse, function);
    return ((function == 0x0003 ? r.bx : r.ax) & 1) != 0;
}

// A host whose idle points are counted and do nothing else.
struct CountingHost : pc::Harness {
    int idles = 0;
    void idle() override { ++idles; }
};

}  // namespace

TEST(mouseDriver, a_tap_before_any_poll_reads_down_once_then_up) {
    // The window front end hands over press and release of a quick tap in one batch.
    for (uint16_t first : {uint16_t{0x0005}, uint16_t{0x0006}}) {
        for (uint16_t next : {uint16_t{0x0003}, uint16_t{0x0005}, uint16_t{0x0006}}) {
            pc::Mouse mouse;
            mouse.press();
            mouse.release();
            EXPECT_TRUE(leftDown(mouse, first)) << std::hex << first << " then " << next;
            EXPECT_FALSE(leftDown(mouse, next)) << std::hex << first << " then " << next;
        }
    }
}

TEST(mouseDriver, a_tap_survives_the_position_query_that_every_poll_makes_first) {
    // A poll moves the pointer (03h) and then reads the press report (05h): the tap must still
    // read as down there, or a loop that tests the button state never sees it.
    pc::Mouse mouse;
    mouse.press();
    mouse.release();
    EXPECT_TRUE(leftDown(mouse, 0x0003));
    Report press = call(mouse, 0x0005);
    EXPECT_EQ(press.ax & 1, 1);
    EXPECT_EQ(press.bx, 1);
    EXPECT_FALSE(leftDown(mouse, 0x0003));
    EXPECT_FALSE(leftDown(mouse, 0x0005));
}

TEST(mouseDriver, a_tap_reports_one_press_and_then_one_release_where_they_happened) {
    pc::Mouse mouse;
    mouse.moveTo(100, 50);
    mouse.press();
    mouse.moveTo(120, 60);
    mouse.release();
    mouse.moveTo(300, 400);
    Report press = call(mouse, 0x0005);
    EXPECT_EQ(press.ax & 1, 1);
    EXPECT_EQ(press.bx, 1);
    EXPECT_EQ(press.cx, 100);
    EXPECT_EQ(press.dx, 50);
    EXPECT_EQ(call(mouse, 0x0005).bx, 0);
    Report release = call(mouse, 0x0006);
    EXPECT_EQ(release.ax & 1, 0);
    EXPECT_EQ(release.bx, 1);
    EXPECT_EQ(release.cx, 120);
    EXPECT_EQ(release.dx, 60);
}

TEST(mouseDriver, two_taps_before_a_poll_count_two_presses_and_two_releases) {
    pc::Mouse mouse;
    mouse.press();
    mouse.release();
    mouse.press();
    mouse.release();
    Report press = call(mouse, 0x0005);
    EXPECT_EQ(press.ax & 1, 1);
    EXPECT_EQ(press.bx, 2);
    Report release = call(mouse, 0x0006);
    EXPECT_EQ(release.ax & 1, 0);
    EXPECT_EQ(release.bx, 2);
}

TEST(mouseDriver, a_release_after_the_press_was_seen_shows_at_once) {
    pc::Mouse mouse;
    mouse.press();
    EXPECT_TRUE(leftDown(mouse, 0x0005));
    mouse.release();
    EXPECT_FALSE(leftDown(mouse, 0x0003));
    // A press still held is reported down as often as the program asks.
    mouse.press();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(leftDown(mouse, 0x0005)) << i;
}

TEST(mouseDriver, reset_lets_a_held_back_release_go) {
    pc::Mouse mouse;
    mouse.press();
    mouse.release();
    Report reset = call(mouse, 0x0000);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_FALSE(leftDown(mouse, 0x0003));
    EXPECT_EQ(call(mouse, 0x0005).bx, 0);
    EXPECT_EQ(call(mouse, 0x0006).bx, 0);
}

TEST(mouseDriver, waiting_for_a_release_that_has_come_is_no_idle_point) {
    platform::System machine{pc::MachineConfig{}};
    CountingHost host;
    machine.setHarness(&host);
    auto release = [&] {
        pc::Registers r;
        r.ax = 0x0006;
        machine.interrupt(0x33, r);
        return r.ax & 1;
    };
    machine.mouse().press();
    machine.mouse().release();
    EXPECT_EQ(release(), 1);
    EXPECT_EQ(release(), 0);
    EXPECT_EQ(host.idles, 0);
    // A button the program has seen down and the user still holds: the program waits.
    machine.mouse().press();
    EXPECT_EQ(release(), 1);
    EXPECT_EQ(host.idles, 1);
}
