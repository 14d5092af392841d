// The register file of one simulated interrupt call.
#pragma once
#include <cstdint>

namespace pc {

// Keeps register pairs as 16-bit values and works out the byte halves on demand, so a change to ax
// shows at once in al() and ah() and no second copy can fall out of step.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
    bool carry = false;
    bool zero = false;

    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    static void setLow(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
    // Replaces the upper byte and keeps the lower: 1234h with v = ABh becomes AB34h.
    static void setHigh(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }
    void setAl(uint8_t v) { setLow(ax, v); }
    void setAh(uint8_t v) { setHigh(ax, v); }
    void setBl(uint8_t v) { setLow(bx, v); }
    void setBh(uint8_t v) { setHigh(bx, v); }
};

}  // namespace pc
