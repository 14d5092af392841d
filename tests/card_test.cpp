// The card's extended registers and the hardware pointer, driven on a machine in-process.
#include <gtest/gtest.h>

#include "app/app.h"
#include "card/card.h"
#include "platform/services.h"
#include "support/machine_fixture.h"
#include "ui/session.h"

// In graphics mode, with a mouse; a card of another size is made with cardOf(kb).
class CardMachine : public MachineFixture {
protected:
    void machineMade() override {
        machine().vga().setMode(0x12);
        MousePresent = 1;
    }
    void cardOf(int memoryKb) {
        config.videoMemoryKb = memoryKb;
        makeMachine();
    }
};

TEST_ON(readVideoMemorySize, CardMachine, reads_the_memory_configuration) {
    cardOf(512);
    readVideoMemorySize();
    EXPECT_EQ(VideoMemoryCode, 1);
    EXPECT_FALSE(machine().vga().extensionsUnlocked());
    cardOf(256);
    readVideoMemorySize();
    EXPECT_EQ(VideoMemoryCode, 0);
}

TEST_ON(writePointerPosition, CardMachine, encodes_low_bits_in_the_index_byte) {
    struct Case {
        int x, y;
    } cases[] = {{623, 444}, {10, 9}, {0, 0}, {320, 240}};
    for (const auto& c : cases) {
        machine().mouse().moveTo(c.x, c.y);
        updatePointerPosition();
        auto p = machine().vga().pointer();
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    EXPECT_FALSE(machine().vga().extensionsUnlocked());
}

TEST_ON(initHardwarePointer, CardMachine, places_the_pattern_by_memory_size) {
    for (int kb : {256, 512}) {
        cardOf(kb);
        machine().mouse().moveTo(100, 50);
        machine().vga().setDac(0x3F, 10, 20, 30);
        machine().vga().setDac(0x00, 1, 2, 3);
        initHardwarePointer();
        uint32_t base = kb == 512 ? 0x1F000 : 0xF000;
        const auto& vga = machine().vga();
        EXPECT_EQ(vga.planeByte(0, base + 0), 0xC0) << kb;       // outline row 0
        EXPECT_EQ(vga.planeByte(0, base + 9), 0x81) << kb;       // outline row 9, left half
        EXPECT_EQ(vga.planeByte(1, base + 9), 0xE0) << kb;       // right half
        EXPECT_EQ(vga.planeByte(0, base + 32 + 6), 0xFF) << kb;  // silhouette row 6
        EXPECT_EQ(vga.planeByte(2, base + 32 + 6), 0x00) << kb;  // right 16 pixels are zero
        EXPECT_EQ(vga.planeByte(0, base + 16), 0x00) << kb;
        // Registers back as later drawing expects them.
        EXPECT_EQ(vga.sequencer(0x02), 0x0F) << kb;
        EXPECT_FALSE(vga.extensionsUnlocked()) << kb;
        auto p = vga.pointer();
        EXPECT_TRUE(p.shown) << kb;
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 50);
        EXPECT_EQ(p.colour0, (std::array<uint8_t, 3>{63, 63, 63}));
        EXPECT_EQ(p.colour1, (std::array<uint8_t, 3>{0, 0, 0}));
        // The palette itself is untouched by the pointer colours.
        EXPECT_EQ(vga.dac(0), (std::array<uint8_t, 3>{1, 2, 3}));
        EXPECT_EQ(vga.dac(0x3F), (std::array<uint8_t, 3>{10, 20, 30}));
        // The shape as the card shows it: tip at the hot spot, black outline, white inside.
        EXPECT_TRUE(vga.pointerBit(0, 0, 0));
        EXPECT_TRUE(vga.pointerBit(1, 3, 2));
        EXPECT_FALSE(vga.pointerBit(0, 3, 2));
    }
}

TEST_ON(setPointerVisible, CardMachine, shows_and_hides) {
    initHardwarePointer();
    setPointerVisible(0);
    EXPECT_FALSE(machine().vga().pointer().shown);
    setPointerColour(0, 63, 63, 63);  // a colour set-up shows the pointer again
    EXPECT_TRUE(machine().vga().pointer().shown);
}

TEST_ON(setMouseLimits, CardMachine, keeps_the_pointer_inside_the_main_panel) {
    setMouseLimits();
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {{0, 0, 10, 9}, {639, 479, 623, 444}, {10, 9, 10, 9}, {623, 444, 623, 444}, {300, 200, 300, 200}};
    for (const auto& c : cases) {
        machine().mouse().moveTo(c.x, c.y);
        updatePointerPosition();
        auto p = machine().vga().pointer();
        EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
    }
}
