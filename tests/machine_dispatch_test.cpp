// The machine's port and interrupt tables: what answers where nothing is attached.
#include <gtest/gtest.h>

#include "support/machine_fixture.h"

using machinePorts = MachineFixture;
using machineInterrupts = MachineFixture;

TEST_F(machinePorts, a_port_without_a_device_reads_ffh_and_ignores_writes) {
    pc::Machine& machine = this->machine();
    // Either side of the VGA's and the timer's ranges, and the timer's write-only control word.
    for (uint16_t port : {0x0000, 0x0041, 0x0043, 0x0060, 0x0062, 0x03AF, 0x03E0, 0xFFFF}) {
        // The write comes first, so that a port which stored the value would give back 5Ah instead
        // of FFh.
        machine.out(static_cast<uint16_t>(port), 0x5A);
        EXPECT_EQ(machine.in(static_cast<uint16_t>(port)), 0xFF) << std::hex << port;
    }
    // Ports 42h and 61h, neighbours of those in the loop, do answer: 61h gives back the byte
    // written to it.
    EXPECT_EQ(machine.in(0x42), 0x00);
    machine.out(0x61, 0x4C);
    EXPECT_EQ(machine.in(0x61), 0x4C);
}

TEST_F(machineInterrupts, an_interrupt_without_a_handler_only_clears_the_carry) {
    pc::Machine& machine = this->machine();  // no expanded-memory manager
    for (uint8_t number : {0x00, 0x13, 0x2F, 0x67, 0xFF}) {
        pc::Registers r;
        // Each register gets a different value, so a swap shows as well as a change. Both flags
        // start set, so that clearing the carry is visible and clearing the zero flag by mistake
        // would be too.
        r.ax = 0x4201;
        r.bx = 0x1234;
        r.cx = 0x5678;
        r.dx = 0x9ABC;
        r.si = 0x1111;
        r.di = 0x2222;
        r.bp = 0x3333;
        r.ds = 0x4444;
        r.es = 0x5555;
        r.carry = true;
        r.zero = true;
        machine.interrupt(number, r);
        EXPECT_EQ(r.ax, 0x4201) << int(number);
        EXPECT_EQ(r.bx, 0x1234) << int(number);
        EXPECT_EQ(r.cx, 0x5678) << int(number);
        EXPECT_EQ(r.dx, 0x9ABC) << int(number);
        EXPECT_EQ(r.si, 0x1111) << int(number);
        EXPECT_EQ(r.di, 0x2222) << int(number);
        EXPECT_EQ(r.bp, 0x3333) << int(number);
        EXPECT_EQ(r.ds, 0x4444) << int(number);
        EXPECT_EQ(r.es, 0x5555) << int(number);
        EXPECT_FALSE(r.carry) << int(number);
        EXPECT_TRUE(r.zero) << int(number);
    }
}

TEST_F(machineInterrupts, the_expanded_memory_vector_leads_to_its_device_name) {
    struct Case {
        bool installed;
        // Without the manager the vector's segment is 0 and AH keeps the 42h it was called with,
        // because nothing handles the call.
        uint16_t segment;
        uint8_t ah;  // function 42h's status
    } cases[] = {{false, 0x0000, 0x42}, {true, 0xD000, 0x00}};
    for (const auto& c : cases) {
        // The settings must be in place before makeMachine, so that each case runs on a machine
        // built from them.
        config.emsPresent = c.installed;
        config.emsPages = 64;
        pc::Machine& machine = makeMachine();
        pc::Registers vector;
        // DOS function 35h returns the vector whose number is in AL, here 67h, with its segment in
        // ES.
        vector.ax = 0x3567;
        machine.interrupt(0x21, vector);
        EXPECT_EQ(vector.es, c.segment);
        std::string name;
        // A device header holds its name at offset 0Ah. Segment D000h gives the linear address
        // D000Ah; segment 0 gives 0000Ah, inside the interrupt vector table, where the name must
        // not be found.
        for (uint32_t i = 0; i < 8; ++i) name += static_cast<char>(machine.peek(vector.es * 16u + 0x0A + i));
        EXPECT_EQ(name == "EMMXXXX0", c.installed);
        pc::Registers pages;
        pages.ax = 0x4200;
        machine.interrupt(0x67, pages);
        EXPECT_EQ(pages.ah(), c.ah);
        if (c.installed) {
            // DX holds the total number of pages and BX the free ones, so 32 of the 64 are already
            // taken.
            EXPECT_EQ(pages.dx, 64);
            EXPECT_EQ(pages.bx, 32);
        }
    }
}
