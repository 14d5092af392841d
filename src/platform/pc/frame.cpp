#include "platform/pc/frame.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/pc/fonts.h"

namespace pc {

namespace {

constexpr int GRAPHICS_WIDTH = 640, GRAPHICS_HEIGHT = 480;
constexpr int TEXT_WIDTH = 640, TEXT_HEIGHT = 400;
constexpr int CELL_WIDTH = 8, CELL_HEIGHT = 16;
constexpr int CURSOR_FIRST_LINE = 13, CURSOR_LAST_LINE = 14;  // the underline cursor in a 16-line cell
constexpr int POINTER_SIZE = 32;
constexpr int MODE_GRAPHICS = 0x12;

uint32_t rgbFrom6Bit(const std::array<uint8_t, 3>& c) {
    auto scale = [](uint8_t v) { return static_cast<uint32_t>((v & 0x3F) * 255 / 63); };
    return (scale(c[0]) << 16) | (scale(c[1]) << 8) | scale(c[2]);
}

// The 16 colours of the text mode, as 6-bit DAC values.
constexpr std::array<std::array<uint8_t, 3>, 16> TEXT_COLOURS{{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21},
    {63, 63, 63},
}};

// spread[b] holds bit 7 - k of b in bit 4k of the result: one plane's byte turned into
// eight pixels' bits, leftmost pixel in the lowest nibble. Four planes ORed together at
// shifts 0-3 give the eight colour indices of a byte column as nibbles.
struct PlaneExpansion {
    std::array<uint32_t, 256> spread{};
    constexpr PlaneExpansion() {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) spread[b] |= uint32_t{1} << (4 * k);
    }
};
constexpr PlaneExpansion EXPANSION;

void composeGraphics(const Vga& vga, Frame& frame) {
    std::array<uint32_t, 16> palette;
    for (int i = 0; i < 16; ++i) palette[i] = rgbFrom6Bit(vga.dac(static_cast<uint8_t>(i)));
    // Two pixels at a time: a byte of two colour nibbles gives both output pixels.
    std::array<std::array<uint32_t, 2>, 256> pairs;
    for (int i = 0; i < 256; ++i) pairs[i] = {palette[i & 0x0F], palette[i >> 4]};
    const uint32_t* planes = vga.packedPlanes();
    uint32_t* out = frame.pixels.data();
    for (int addr = 0; addr < GRAPHICS_WIDTH / 8 * GRAPHICS_HEIGHT; ++addr) {
        const uint32_t cell = planes[addr];
        const uint32_t indices = EXPANSION.spread[cell & 0xFF] | EXPANSION.spread[(cell >> 8) & 0xFF] << 1 |
                                 EXPANSION.spread[(cell >> 16) & 0xFF] << 2 | EXPANSION.spread[cell >> 24] << 3;
        for (int k = 0; k < 4; ++k) std::memcpy(out + 2 * k, pairs[(indices >> (8 * k)) & 0xFF].data(), 8);
        out += 8;
    }

    const PointerState pointer = vga.pointer();
    if (!pointer.shown) return;
    const uint32_t colour0 = rgbFrom6Bit(pointer.colour0), colour1 = rgbFrom6Bit(pointer.colour1);
    for (int row = 0; row < POINTER_SIZE; ++row) {
        const int y = pointer.y + row;
        if (y < 0 || y >= GRAPHICS_HEIGHT) continue;
        for (int column = 0; column < POINTER_SIZE; ++column) {
            const int x = pointer.x + column;
            if (x < 0 || x >= GRAPHICS_WIDTH) continue;
            if (!vga.pointerBit(1, row, column)) continue;  // outside the silhouette the picture shows
            frame.pixels[y * GRAPHICS_WIDTH + x] = vga.pointerBit(0, row, column) ? colour1 : colour0;
        }
    }
}

void composeText(const Vga& vga, Frame& frame, bool cursorOn) {
    std::array<uint32_t, 16> palette;
    for (int i = 0; i < 16; ++i) palette[i] = rgbFrom6Bit(TEXT_COLOURS[i]);
    const uint8_t* font = romFont(CELL_HEIGHT);
    const auto& text = vga.textBuffer();
    for (int row = 0; row < Vga::TEXT_ROWS; ++row) {
        for (int column = 0; column < Vga::TEXT_COLUMNS; ++column) {
            const uint8_t code = text[(row * Vga::TEXT_COLUMNS + column) * 2];
            const uint8_t attribute = text[(row * Vga::TEXT_COLUMNS + column) * 2 + 1];
            const uint32_t fg = palette[attribute & 0x0F], bg = palette[attribute >> 4];
            const bool cursorHere = cursorOn && row == vga.cursorRow && column == vga.cursorColumn;
            for (int line = 0; line < CELL_HEIGHT; ++line) {
                uint8_t bits = font[code * CELL_HEIGHT + line];
                if (cursorHere && line >= CURSOR_FIRST_LINE && line <= CURSOR_LAST_LINE) bits = 0xFF;
                uint32_t* out = &frame.pixels[(row * CELL_HEIGHT + line) * TEXT_WIDTH + column * CELL_WIDTH];
                for (int k = 0; k < CELL_WIDTH; ++k) out[k] = (bits & (0x80 >> k)) ? fg : bg;
            }
        }
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void composeFrame(const Vga& vga, Frame& frame, bool cursorOn) {
    const bool graphics = vga.mode() == MODE_GRAPHICS;
    frame.width = graphics ? GRAPHICS_WIDTH : TEXT_WIDTH;
    frame.height = graphics ? GRAPHICS_HEIGHT : TEXT_HEIGHT;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    if (!vga.screenEnabled()) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
        return;
    }
    if (graphics)
        composeGraphics(vga, frame);
    else
        composeText(vga, frame, cursorOn);
}

std::string writePng(const std::string& path, const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height)
        return "no picture to write to " + path;
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(frame.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(frame.pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::string message = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return message;
    }
    return {};
}

std::string writeDump(const std::string& path, const Vga& vga) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return "cannot write " + path + ": " + std::strerror(errno);
    std::string data;
    if (vga.mode() == MODE_GRAPHICS) {
        data = "P5\n640 480\n15\n";
        data.reserve(data.size() + GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
        for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
            for (int x = 0; x < GRAPHICS_WIDTH; ++x) data.push_back(static_cast<char>(vga.pixel(x, y)));
    } else {
        const auto& text = vga.textBuffer();
        for (int row = 0; row < Vga::TEXT_ROWS; ++row) {
            std::string line;
            for (int column = 0; column < Vga::TEXT_COLUMNS; ++column) {
                const uint8_t code = text[(row * Vga::TEXT_COLUMNS + column) * 2];
                appendUtf8(code == 0 ? U' ' : cp437ToUnicode(code), line);
            }
            line.erase(line.find_last_not_of(' ') + 1);
            data += line;
            data += '\n';
        }
    }
    if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size())
        return "cannot write " + path + ": " + std::strerror(errno);
    if (std::fclose(file.release()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

}  // namespace pc
