// The keyboard BIOS and DOS's reads of it: no key is lost between two polls.
#include <gtest/gtest.h>

#include "support/machine_fixture.h"

namespace {

uint8_t dosCall(pc::Machine& machine, uint8_t function) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>(function << 8);
    machine.interrupt(0x21, r);
    return r.al();
}

bool biosKeyWaiting(pc::Machine& machine) {
    pc::Registers r;
    r.ax = 0x0100;
    machine.interrupt(0x16, r);
    return !r.zero;
}

using keyboardBios = MachineFixture;

}  // namespace

TEST_F(keyboardBios, keys_tapped_between_polls_all_arrive_in_order) {
    pc::Machine& machine = this->machine();
    // 'a', F1 (extended: 0, then 3Bh), a grey-keypad arrow (E0h, then 48h), Enter.
    machine.pushKey('a', 0x1E);
    machine.pushKey(0x00, 0x3B);
    machine.pushKey(0xE0, 0x48);
    machine.pushKey('\r', 0x1C);
    const uint8_t expected[] = {'a', 0x00, 0x3B, 0x00, 0x48, '\r'};
    for (uint8_t code : expected) {
        // The scan-code half still held by DOS counts as a waiting key for both checks.
        EXPECT_TRUE(biosKeyWaiting(machine)) << int(code);
        EXPECT_EQ(dosCall(machine, 0x0B), 0xFF) << int(code);
        EXPECT_EQ(dosCall(machine, 0x08), code);
    }
    EXPECT_FALSE(biosKeyWaiting(machine));
    EXPECT_EQ(dosCall(machine, 0x0B), 0x00);
}

TEST_F(keyboardBios, the_buffer_keeps_fifteen_keys) {
    platform::System& machine = this->machine();
    for (int i = 0; i < 20; ++i) machine.pushKey(static_cast<uint8_t>('a' + i), 0x1E);
    EXPECT_EQ(machine.keysQueued(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(machine.readKeyBios() & 0xFF, 'a' + i);
}

TEST_F(keyboardBios, shift_flags_read_the_bios_data_byte) {
    pc::Machine& machine = this->machine();
    EXPECT_EQ(machine.peek(0x417), 0x20);  // NumLock on at start
    for (uint8_t flags : {0x00, 0x23, 0xFF}) {
        machine.poke(0x417, flags);
        for (uint8_t function : {0x02, 0x12}) {
            pc::Registers r;
            r.ax = static_cast<uint16_t>(function << 8);
            machine.interrupt(0x16, r);
            EXPECT_EQ(r.al(), flags) << int(function);
        }
    }
}
