/*
 * Builds 32-bit RGB pictures from the simulated card's planes or text cells, and writes pictures
 * and raw screen contents to files. composeFrame draws a whole picture; FrameComposer::update
 * takes the card's dirty record and either calls it or recomposes only the touched rows of the
 * frame it keeps. Graphics rows are looked up in a colour table built from the DAC, by a vector or
 * a portable routine, and the pointer is drawn last because it overwrites the picture's pixels.
 */
#include "platform/pc/frame.h"

#ifndef TORV2_NO_PNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/pc/fonts.h"

namespace pc {

namespace {

constexpr int GRAPHICS_WIDTH = 640, GRAPHICS_HEIGHT = 480;
constexpr int TEXT_WIDTH = 640, TEXT_HEIGHT = 400;
constexpr int CELL_WIDTH = 8, CELL_HEIGHT = 16;
constexpr int CURSOR_FIRST_LINE = 13, CURSOR_LAST_LINE = 14;  // the underline cursor in a 16-line cell
constexpr int POINTER_SIZE = 32;
constexpr int MODE_GRAPHICS = 0x12;

// The division truncates: 63 gives 255 and 32 gives 129. Masking to six bits keeps each result
// within 255, so one channel cannot spill into the next.
uint32_t rgbFrom6Bit(const std::array<uint8_t, 3>& c) {
    auto scale = [](uint8_t v) { return static_cast<uint32_t>((v & 0x3F) * 255 / 63); };
    return (scale(c[0]) << 16) | (scale(c[1]) << 8) | scale(c[2]);
}

// spread[b] holds bit 7 - k of b in bit 4k of the result: one plane's byte turned into
// eight pixels' bits, leftmost pixel in the lowest nibble. Four planes ORed together at
// shifts 0-3 give the eight colour indices of a byte column as nibbles.
struct PlaneExpansion {
    std::array<uint32_t, 256> spread{};
    // For b = 81h, k = 0 sets bit 0 and k = 7 sets bit 28, which gives 10000001h: the leftmost and
    // the rightmost pixel.
    constexpr PlaneExpansion() {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) spread[b] |= uint32_t{1} << (4 * k);
    }
};
constexpr PlaneExpansion EXPANSION;

// The two output pixels of every pair of colour nibbles, for the palette of the moment.
struct PairTable {
    std::array<uint64_t, 256> pairs;
    // Entry 21h holds palette[1] in its low half and palette[2] in its high half; in little-endian
    // memory the low half is the left pixel. The palette is kept in 64 bits so that the shift by
    // 32 loses nothing. A table serves only until the DAC changes.
    explicit PairTable(const Vga& vga) {
        std::array<uint64_t, 16> palette;
        for (int i = 0; i < 16; ++i) palette[i] = rgbFrom6Bit(vga.dac(static_cast<uint8_t>(i)));
        for (int i = 0; i < 256; ++i) pairs[i] = palette[i & 0x0F] | palette[i >> 4] << 32;
    }
};

// Rows first..last (inclusive) of the planes into the picture, pointer not included: the
// portable path.
void composeGraphicsRowsPortable(const Vga& vga, const PairTable& table, uint32_t* pixels, int first, int last) {
    // Each word is one byte column, with plane p's byte in bits 8p to 8p + 7, and yields eight
    // pixels. Both pointers run on across row ends, which needs rows without gaps on either side.
    const uint32_t* planes = vga.packedPlanes() + first * Vga::BYTES_PER_ROW;
    const uint32_t* end = vga.packedPlanes() + (last + 1) * Vga::BYTES_PER_ROW;
    uint32_t* out = pixels + first * GRAPHICS_WIDTH;
    const uint32_t* spread = EXPANSION.spread.data();
    const uint64_t* pairs = table.pairs.data();
    for (; planes != end; ++planes, out += 8) {
        // The test below compares each bit with its upper neighbour. The mask leaves out bit 7 of
        // every byte, whose neighbour belongs to the next plane, so zero means that each plane's
        // byte is uniform.
        const uint32_t cell = *planes;
        // Panels and backgrounds: all eight pixels of one colour, every plane byte 00h or FFh.
        if (((cell ^ (cell >> 1)) & 0x7F7F7F7Fu) == 0) {
            // One bit per plane is enough here: bits 0, 8, 16 and 24 move down to bits 0-3. A cell
            // of 00FF00FFh gives colour 5, and 5 * 11h = 55h selects the pair with that colour
            // twice.
            const uint32_t colour = (cell & 1) | ((cell >> 7) & 2) | ((cell >> 14) & 4) | ((cell >> 21) & 8);
            const uint64_t two = pairs[colour * 0x11];
#if defined(__SSE2__)
            const __m128i four = _mm_set1_epi64x(static_cast<long long>(two));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), four);
#else
            for (int k = 0; k < 8; k += 2) std::memcpy(out + k, &two, 8);
#endif
            continue;
        }
        // A cell of 00000180h has 80h in plane 0 and 01h in plane 1. That gives 00000001h |
        // 10000000h << 1 = 20000001h: the leftmost pixel is colour 1, the rightmost colour 2 and
        // the six between colour 0.
        const uint32_t indices = spread[cell & 0xFF] | spread[(cell >> 8) & 0xFF] << 1 |
                                 spread[(cell >> 16) & 0xFF] << 2 | spread[cell >> 24] << 3;
        const uint64_t p0 = pairs[indices & 0xFF], p1 = pairs[(indices >> 8) & 0xFF];
        const uint64_t p2 = pairs[(indices >> 16) & 0xFF], p3 = pairs[indices >> 24];
#if defined(__SSE2__)
        // _mm_set_epi64x takes the high half first, so p0 stands second to land on the leftmost
        // pixels.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_set_epi64x(static_cast<long long>(p1), static_cast<long long>(p0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                         _mm_set_epi64x(static_cast<long long>(p3), static_cast<long long>(p2)));
#else
        std::memcpy(out, &p0, 8);
        std::memcpy(out + 2, &p1, 8);
        std::memcpy(out + 4, &p2, 8);
        std::memcpy(out + 6, &p3, 8);
#endif
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 256-bit vectors, one aligned store of eight pixels per byte column: each lane
// takes its pixel's bit of the four planes, the four bits become the colour index, and the
// index picks the colour from the palette held in two registers.
__attribute__((target("avx2"))) void composeGraphicsRowsAvx2(const Vga& vga, const PairTable& table, uint32_t* pixels,
                                                             int first, int last) {
    // Call this only on a processor with AVX2. The pixels must start on a 32-byte boundary for the
    // aligned stores; a row is 640 * 4 = 2560 bytes, a multiple of 32, so any first row keeps that
    // alignment.
    const uint32_t* planes = vga.packedPlanes() + first * Vga::BYTES_PER_ROW;
    const uint32_t* end = vga.packedPlanes() + (last + 1) * Vga::BYTES_PER_ROW;
    auto* out = reinterpret_cast<__m256i*>(pixels + first * GRAPHICS_WIDTH);
    alignas(32) uint32_t palette[16];
    // Entries 0-15 have a high nibble of 0, so their low halves are the sixteen colours in order.
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<uint32_t>(table.pairs[i]);
    const __m256i paletteLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(palette));
    const __m256i paletteHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(palette + 8));
    // Lane k holds pixel k, the leftmost in lane 0: bit 7 - k of each plane's byte.
    const __m256i shifts = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i lowBits = _mm256_set1_epi32(0x01010101);
    // Plane p's bit at 8p times this lands at bit 24 + p.
    const __m256i gather = _mm256_set1_epi32(0x01020408);
    for (; planes != end; ++planes, ++out) {
        const __m256i bits =
            _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(*planes)), shifts), lowBits);
        // With planes 0 and 2 set, the product has bits 24 and 26, and the index is 5. The other
        // partial products fall on separate bits below 24 or beyond bit 31, so no carry reaches
        // the index.
        const __m256i index = _mm256_srli_epi32(_mm256_mullo_epi32(bits, gather), 24);  // 0-15
        // The permutation looks at the low three index bits only, so both halves are looked up and
        // the blend picks one. Index 9 finds colour 1 in the low half and colour 9 in the high
        // half; its bit 3 selects the latter.
        const __m256i low = _mm256_permutevar8x32_epi32(paletteLow, index);
        const __m256i high = _mm256_permutevar8x32_epi32(paletteHigh, index);
        // Index bit 3 moved to the sign bit chooses the upper eight colours.
        const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28));
        _mm256_store_si256(
            out, _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), upper)));
    }
}

#endif

// Shared by all composers in the process and read anew at each call of composeGraphicsRows.
bool vectorComposition = true;

#if defined(__x86_64__) && defined(__GNUC__)
bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// The vector routine is compiled for AVX2 whatever the rest of the build targets, so the processor
// check must come before the call.
void composeGraphicsRows(const Vga& vga, const PairTable& table, uint32_t* pixels, int first, int last) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (vectorComposition && haveAvx2()) {
        composeGraphicsRowsAvx2(vga, table, pixels, first, last);
        return;
    }
#endif
    composeGraphicsRowsPortable(vga, table, pixels, first, last);
}

// The card's pointer over the picture: the silhouette's pixels in its two colours.
void drawPointer(const Vga& vga, const PointerState& pointer, uint32_t* pixels) {
    const uint32_t colour0 = rgbFrom6Bit(pointer.colour0), colour1 = rgbFrom6Bit(pointer.colour1);
    for (int row = 0; row < POINTER_SIZE; ++row) {
        // Clipping is done row by row and pixel by pixel: at y = 470 only the first ten rows are
        // drawn, at x = 630 only the first ten columns.
        const int y = pointer.y + row;
        if (y < 0 || y >= GRAPHICS_HEIGHT) continue;
        // The row's 32 columns of each bit plane, column 0 in bit 31.
        const uint32_t outline = vga.pointerRow(0, row), silhouette = vga.pointerRow(1, row);
        if (silhouette == 0) continue;  // outside the silhouette the picture shows
        uint32_t* line = pixels + y * GRAPHICS_WIDTH;
        for (int column = 0; column < POINTER_SIZE; ++column) {
            const int x = pointer.x + column;
            const uint32_t bit = 0x80000000u >> column;
            if (x < 0 || x >= GRAPHICS_WIDTH || !(silhouette & bit)) continue;
            line[x] = (outline & bit) ? colour1 : colour0;
        }
    }
}

void composeGraphics(const Vga& vga, Frame& frame) {
    composeGraphicsRows(vga, PairTable(vga), frame.pixels.data(), 0, GRAPHICS_HEIGHT - 1);
    const PointerState pointer = vga.pointer();
    if (pointer.shown) drawPointer(vga, pointer, frame.pixels.data());
}

void composeText(const Vga& vga, Frame& frame, bool cursorOn) {
    std::array<uint32_t, 16> palette;
    // Text colours come from the fixed table, not from the DAC, which is why update() ignores a
    // palette change in text mode.
    for (int i = 0; i < 16; ++i) palette[i] = rgbFrom6Bit(STANDARD_COLOURS[i]);
    const uint8_t* font = romFont(CELL_HEIGHT);
    const auto& text = vga.textBuffer();
    for (int row = 0; row < Vga::TEXT_ROWS; ++row) {
        for (int column = 0; column < Vga::TEXT_COLUMNS; ++column) {
            // A cell is a character byte followed by its attribute. Attribute 1Eh means colour 14
            // on colour 1; all four upper bits select the background.
            const uint8_t code = text[(row * Vga::TEXT_COLUMNS + column) * 2];
            const uint8_t attribute = text[(row * Vga::TEXT_COLUMNS + column) * 2 + 1];
            const uint32_t fg = palette[attribute & 0x0F], bg = palette[attribute >> 4];
            const bool cursorHere = cursorOn && row == vga.cursorRow && column == vga.cursorColumn;
            for (int line = 0; line < CELL_HEIGHT; ++line) {
                uint8_t bits = font[code * CELL_HEIGHT + line];
                // The cursor is a solid bar in the cell's foreground colour. On text row 24 it
                // covers picture rows 397 and 398.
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

// The pointer pattern's rows, outline then silhouette.
std::array<uint32_t, 2 * POINTER_SIZE> pointerPattern(const Vga& vga) {
    std::array<uint32_t, 2 * POINTER_SIZE> pattern;
    for (int row = 0; row < POINTER_SIZE; ++row) {
        pattern[row] = vga.pointerRow(0, row);
        pattern[POINTER_SIZE + row] = vga.pointerRow(1, row);
    }
    return pattern;
}

}  // namespace

bool FrameComposer::update(Vga& vga, bool cursorOn) {
    const VgaDirty dirty = vga.takeDirty();
    const bool graphics = vga.mode() == MODE_GRAPHICS;
    const int height = graphics ? GRAPHICS_HEIGHT : TEXT_HEIGHT;
    const PointerState pointer = vga.pointer();
    // Each mode looks only at the changes its picture can show. A screen that is off also counts
    // as whole, which leads to the early return below when nothing was newly set.
    const bool whole = !composed_ || dirty.mode || frame_.height != height || !vga.screenEnabled() ||
                       (graphics ? dirty.palette : dirty.text || cursorOn != cursorOn_);
    // The old state is saved before it is overwritten, since the rows under the old pointer must
    // be restored further down.
    const PointerState before = pointer_;
    pointer_ = pointer;
    cursorOn_ = cursorOn;
    if (whole) {
        // Only a change can bring the screen back on, and that change is a whole frame too.
        if (composed_ && !dirty.mode && !vga.screenEnabled() && frame_.height == height) return false;
        composeFrame(vga, frame_, cursorOn);
        composed_ = true;
        pattern_ = pointerPattern(vga);
        changedFirst_ = 0;
        changedLast_ = frame_.height - 1;
        return true;
    }
    // Text mode has no partial update: a text or cursor change has already taken the whole path
    // above.
    if (!graphics) return false;
    // Drivers rewrite the pointer's registers and pattern with the values they hold: only a
    // pointer that moved or looks different is drawn anew.
    bool pointerMoved = !(pointer == before);
    if (dirty.pointer) {
        const auto pattern = pointerPattern(vga);
        if (pattern != pattern_) pointerMoved = true;
        pattern_ = pattern;
    }
    if (dirty.firstRow < 0 && !pointerMoved) return false;
    const PairTable table(vga);
    uint32_t* pixels = frame_.pixels.data();
    changedFirst_ = changedLast_ = -1;
    // Clips a range to the picture, recomposes it and widens the reported span. Written rows 10-20
    // and a pointer moved from y = 100 to 104 report 10-135, including untouched rows between;
    // overlapping ranges are simply composed twice.
    auto rows = [&](int first, int last) {
        first = std::max(first, 0);
        last = std::min(last, GRAPHICS_HEIGHT - 1);
        if (first > last) return;
        composeGraphicsRows(vga, table, pixels, first, last);
        changedFirst_ = changedFirst_ < 0 ? first : std::min(changedFirst_, first);
        changedLast_ = std::max(changedLast_, last);
    };
    if (dirty.firstRow >= 0) rows(dirty.firstRow, dirty.lastRow);
    if (pointerMoved) {
        // What the old pointer covered shows the planes again.
        if (before.shown) rows(before.y, before.y + POINTER_SIZE - 1);
        // This also adds the new place to the reported rows, so that a pointer which has just
        // appeared is shown.
        if (pointer.shown) rows(pointer.y, pointer.y + POINTER_SIZE - 1);
    }
    // Needed even when the pointer stood still, because recomposed rows may have wiped part of it.
    // Its pixels are opaque, so drawing it again over intact rows changes nothing.
    if (pointer.shown) drawPointer(vga, pointer, pixels);
    return true;
}

bool FrameComposer::pending(const Vga& vga) const {
    if (!composed_ || vga.contentDirty()) return true;
    // The pointer counts in graphics mode only, as the text picture has none.
    return vga.mode() == MODE_GRAPHICS && !(vga.pointer() == pointer_);
}

void setVectorComposition(bool on) { vectorComposition = on; }

void composeFrame(const Vga& vga, Frame& frame, bool cursorOn) {
    const bool graphics = vga.mode() == MODE_GRAPHICS;
    frame.width = graphics ? GRAPHICS_WIDTH : TEXT_WIDTH;
    frame.height = graphics ? GRAPHICS_HEIGHT : TEXT_HEIGHT;
    // Must come before drawing, because the composers write through raw pointers without checking
    // bounds.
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
    // The size check also guards the loop and the PNG writer, which both rely on width * height
    // pixels being there.
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height)
        return "no picture to write to " + path;
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    // Pixel 00123456h becomes the bytes 12h, 34h, 56h, the order PNG_FORMAT_RGB expects.
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(frame.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(frame.pixels[i]);
    }
#ifdef TORV2_NO_PNG
    return "PNG screenshots are not part of this build (" + path + ")";
#else
    png_image image;
    // libpng requires the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, as rgb is.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::string message = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return message;
    }
    return {};
#endif
}

std::string writeDump(const std::string& path, const Vga& vga) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return "cannot write " + path + ": " + std::strerror(errno);
    std::string data;
    if (vga.mode() == MODE_GRAPHICS) {
        // With a maximum value of 15 a binary PGM takes one byte per pixel, so each palette index
        // is written as it is.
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
            // On a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
            // line is erased. Its newline is still written, which keeps the row count.
            line.erase(line.find_last_not_of(' ') + 1);
            data += line;
            data += '\n';
        }
    }
    if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size())
        return "cannot write " + path + ": " + std::strerror(errno);
    // Buffered data may reach the file only on closing, so this result matters too. release()
    // gives up ownership first, otherwise FileCloser would close the file a second time.
    if (std::fclose(file.release()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

}  // namespace pc
