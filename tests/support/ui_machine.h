// A simulated PC in the test process, in the graphics mode with the ROM font pointers
// loaded, for calling the screen toolkit's procedures directly.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "support/machine_fixture.h"
#include "support/ui_glyphs.h"

class ToolkitMachine : public MachineFixture {
protected:
    void machineMade() override {
        setVideoMode(GRAPHICS_MODE);
        loadFontPointers();
    }

    int pixel(int x, int y) { return machine().vga().pixel(x, y); }
    glyphs::PixelAt pixels() {
        return [this](int x, int y) { return pixel(x, y); };
    }
    void fill(int colour, int x1, int y1, int x2, int y2) {
        setColor(static_cast<int16_t>(colour));
        drawRectangle(GRAPH_FILL, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                      static_cast<int16_t>(y2));
    }
    // Every pixel of the inclusive rectangle has colour c.
    bool filled(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (pixel(x, y) != c) return false;
        return true;
    }
    std::vector<std::string> tones() const {
        std::vector<std::string> t;
        for (const auto& line : trace)
            if (line.rfind("tone ", 0) == 0) t.push_back(line);
        return t;
    }
};
