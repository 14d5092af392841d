// Turning the simulated VGA into pictures: frames for the window, PNG screenshots and dumps.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/pc/vga.h"

namespace pc {

// Storage on 64-byte boundaries: every row of 640 pixels starts a cache line, so the
// composer writes whole lines with aligned stores.
template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGNMENT{64};
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGNMENT)); }
    void deallocate(T* p, size_t) { ::operator delete(p, ALIGNMENT); }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
};

struct Frame {
    int width = 0;                                               // 640
    int height = 0;                                              // 480 in mode 12h, 400 in mode 03h
    std::vector<uint32_t, CacheLineAllocator<uint32_t>> pixels;  // 0x00RRGGBB, row by row
};

// Mode 12h: planes through the DAC (6-bit values scaled to 8 bits), the card's pointer on top.
// Mode 03h: 80x25 cells of the 8x16 font, 16 text colours, the cursor shown when cursorOn.
// All black while the screen is switched off.
void composeFrame(const Vga& vga, Frame& frame, bool cursorOn = true);
// Mode 12h rows are composed with 256-bit vectors where the processor has them (AVX2);
// false keeps to the portable path (tests compare the two).
void setVectorComposition(bool on);

// One persistent picture of the card, brought up to date from its dirty record: only the
// rows written, the pointer's old and new places, or everything after a mode set, a
// palette change or a change of the text screen. It takes the record (Vga::takeDirty),
// so one composer serves one front end.
class FrameComposer {
public:
    // True when the picture changed; false leaves it as it was, nothing to show anew.
    bool update(Vga& vga, bool cursorOn = true);
    // True when the card holds a change the picture does not show yet: pixels, text, palette
    // or mode written, or the pointer moved or changed since the last update() (its registers
    // rewritten with the values they held are no change). Takes nothing from the record.
    bool pending(const Vga& vga) const;
    const Frame& frame() const { return frame_; }
    // The rows of frame() the last update() that returned true rewrote (inclusive).
    int changedFirstRow() const { return changedFirst_; }
    int changedLastRow() const { return changedLast_; }

private:
    Frame frame_;
    int changedFirst_ = -1, changedLast_ = -1;
    bool composed_ = false;
    bool cursorOn_ = true;
    PointerState pointer_;                // as last drawn
    std::array<uint32_t, 64> pattern_{};  // its pattern's rows, outline then silhouette
};

// Errors are returned as a message; empty means success.
std::string writePng(const std::string& path, const Frame& frame);
// Mode 12h: binary PGM (P5 640 480 15) of palette indices without the pointer.
// Mode 03h: the 80x25 characters as UTF-8 lines.
std::string writeDump(const std::string& path, const Vga& vga);

}  // namespace pc
