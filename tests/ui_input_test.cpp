// The mouse half of the modal loops, on a machine in-process.
#include <gtest/gtest.h>

#include "platform/services.h"
#include "support/machine_fixture.h"
#include "ui/input.h"
#include "ui/session.h"

TEST_ON(pollStep, MachineFixture, moves_the_pointer_only_with_a_mouse_and_clears_numlock_only_when_asked) {
    struct Case {
        int16_t mousePresent;
        bool withNumLock;
        bool pointerFollows;
        uint8_t flagsAfter;  // 0040:0017h, NumLock (20h) set before
    } cases[] = {
        {1, true, true, 0x40},
        {1, false, true, 0x60},
        {0, true, false, 0x40},
        {0, false, false, 0x60},
    };
    for (const auto& c : cases) {
        pc::Machine& machine = makeMachine();
        machine.vga().setMode(0x12);
        const auto before = machine.vga().pointer();
        machine.poke(0x417, 0x60);
        machine.mouse().moveTo(before.x + 200, before.y + 100);
        machine.mouse().press();
        MousePresent = c.mousePresent;

        const MouseState state = pollStep(c.withNumLock);

        const auto after = machine.vga().pointer();
        const int expectedX = c.pointerFollows ? before.x + 200 : before.x;
        const int expectedY = c.pointerFollows ? before.y + 100 : before.y;
        EXPECT_EQ(after.x, expectedX) << c.mousePresent << c.withNumLock;
        EXPECT_EQ(after.y, expectedY) << c.mousePresent << c.withNumLock;
        EXPECT_EQ(machine.peek(0x417), c.flagsAfter) << c.mousePresent << c.withNumLock;
        // The press report of mouse function 05h, left button.
        EXPECT_EQ(state.buttons & 1, 1);
        EXPECT_EQ(state.presses, 1);
        EXPECT_EQ(state.x, before.x + 200);
        EXPECT_EQ(state.y, before.y + 100);
    }
    MousePresent = 0;
}

TEST_ON(waitButtonRelease, MachineFixture, returns_when_the_left_button_is_up) {
    machine().mouse().press();
    machine().mouse().release();
    waitButtonRelease();
    // It asked the release report (function 06h), which hands the count over once.
    EXPECT_EQ(OutRegisters.x.ax & 1, 0);
    EXPECT_EQ(OutRegisters.x.bx, 1);
    InRegisters.x.ax = 0x0006;
    InRegisters.x.bx = 0;
    interruptCall(0x33, &InRegisters, &OutRegisters, &SegmentRecord);
    EXPECT_EQ(OutRegisters.x.bx, 0);
    // The press count is left for the loop that asks for it.
    EXPECT_EQ(readMousePress().presses, 1);
}
