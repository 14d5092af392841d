// The costs that pace the simulated display: the ROM-font renderer's pixel and a frame,
// each frame figure beside a memcpy of a 640x480 RGBA picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/pc/vga.h"

namespace {

void out(pc::Vga& vga, uint16_t port, uint8_t index, uint8_t value) {
    vga.writePort(port, index);
    vga.writePort(static_cast<uint16_t>(port + 1), value);
}

// One pixel as the renderer sets it: set/reset, enable, bit mask, read, write, and the
// two registers put back: ten port writes and a read-write of video memory.
void BM_PlotPixel(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    vga.setMode(0x12);
    int x = 0, y = 0;
    for (auto _ : state) {
        const auto offset = static_cast<uint16_t>(y * 80 + x / 8);
        out(vga, 0x3CE, 0x00, static_cast<uint8_t>(x & 15));
        out(vga, 0x3CE, 0x01, 0x0F);
        out(vga, 0x3CE, 0x08, static_cast<uint8_t>(0x80 >> (x & 7)));
        benchmark::DoNotOptimize(vga.readWindow(offset));
        vga.writeWindow(offset, 0xFF);
        out(vga, 0x3CE, 0x01, 0x00);
        out(vga, 0x3CE, 0x08, 0xFF);
        if (++x == 640) {
            x = 0;
            y = (y + 1) % 480;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotPixel);

// The reference for the frame figures: one 640x480 picture of 32-bit pixels copied.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 480, 0x00123456), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// A patterned mode 12h screen with the pointer shown.
pc::Vga& patternedScreen(pc::Vga& vga) {
    vga.setMode(0x12);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) vga.putPixel(x, y, static_cast<uint8_t>((x / 8 + y / 16) & 15));
    for (uint32_t row = 0; row < 64; ++row) vga.setPlaneByte(0, 0x1F000 + row, 0xFF);
    out(vga, 0x3C4, 0x06, 0x12);
    out(vga, 0x3C4, 0x10, 40);
    out(vga, 0x3C4, 0x11, 30);
    out(vga, 0x3C4, 0x12, 0x01);
    out(vga, 0x3C4, 0x06, 0x00);
    return vga;
}

// A full frame composed afresh.
void BM_ComposeGraphicsFrame(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    patternedScreen(vga);
    pc::Frame frame;
    for (auto _ : state) {
        pc::composeFrame(vga, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeGraphicsFrame)->Unit(benchmark::kMicrosecond);

// The same with no two neighbouring pixels alike in a byte: no cell of a single colour.
void BM_ComposeGraphicsFrameDetailed(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    patternedScreen(vga);
    for (uint32_t a = 0; a < 80 * 480; ++a)
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, a, static_cast<uint8_t>(0x55 ^ (a * 37 + p * 11)));
    pc::Frame frame;
    for (auto _ : state) {
        pc::composeFrame(vga, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeGraphicsFrameDetailed)->Unit(benchmark::kMicrosecond);

// The persistent picture when a mode set leaves everything to do, when one text line of
// the console was written (16 pixel rows) and when nothing changed.
void BM_ComposerWholeFrame(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    patternedScreen(vga);
    pc::FrameComposer composer;
    for (auto _ : state) {
        vga.setScreenEnabled(false);  // the mode flag: everything again
        vga.setScreenEnabled(true);
        benchmark::DoNotOptimize(composer.update(vga));
    }
}
BENCHMARK(BM_ComposerWholeFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposerOneTextLine(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    patternedScreen(vga);
    pc::FrameComposer composer;
    composer.update(vga);
    for (auto _ : state) {
        for (uint32_t line = 0; line < 16; ++line) vga.setAllPlanesByte((160 + line) * 80 + 10, 0x5A);
        benchmark::DoNotOptimize(composer.update(vga));
    }
}
BENCHMARK(BM_ComposerOneTextLine)->Unit(benchmark::kMicrosecond);

void BM_ComposerUnchanged(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    patternedScreen(vga);
    pc::FrameComposer composer;
    composer.update(vga);
    for (auto _ : state) benchmark::DoNotOptimize(composer.update(vga));
}
BENCHMARK(BM_ComposerUnchanged)->Unit(benchmark::kMicrosecond);

// The 80x25 text screen.
void BM_ComposeTextFrame(benchmark::State& state) {
    pc::Vga vga{pc::VgaConfig{}};
    vga.setMode(0x03);
    for (size_t i = 0; i < vga.textBuffer().size(); i += 2) vga.textBuffer()[i] = static_cast<uint8_t>('A' + i % 26);
    pc::Frame frame;
    for (auto _ : state) {
        pc::composeFrame(vga, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
