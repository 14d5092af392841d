// Expected text pixels, built from the ROM font tables themselves: a set glyph bit
// gives the text colour, a clear one leaves the background. Used by the screen
// toolkit's and the main screen's tests.
#pragma once
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/pc/fonts.h"

namespace glyphs {

// The byte of glyph row `row` of `code` as the renderer takes it: the 8-high font at
// single height starts one byte early (the row before code 0 counts as blank);
// code 10 draws nothing.
inline uint8_t glyphRow(uint8_t code, int height, int row, bool singleHeight) {
    if (code == 10) return 0;
    const uint8_t* font = pc::romFont(height);
    int index = code * height + row;
    if (height == 8 && singleHeight) index -= 1;
    return index < 0 ? 0 : font[index];
}

using PixelAt = std::function<int(int x, int y)>;

// Compares the cells of text drawn at (x, y); returns an empty string when every pixel
// of every cell is the text colour exactly where a glyph bit is set and the background
// elsewhere, else a description of the first few differences. A background of -1
// stands for a picture under the text: the clear bits then only must not show the text colour.
inline std::string compareText(const PixelAt& pixelAt, int y, int x, std::string_view text, int colour, int scale,
                               int height, int background) {
    const int sx = scale > 0 ? scale : 1;
    const int sy = scale > 0 ? scale : 2;
    std::ostringstream problems;
    int found = 0;
    for (size_t n = 0; n < text.size(); ++n) {
        const uint8_t code = static_cast<uint8_t>(text[n]);
        const int left = x + static_cast<int>(n) * 8 * sx;
        for (int i = 0; i < height; ++i) {
            const uint8_t bits = glyphRow(code, height, i, sy == 1);
            for (int rep = 0; rep < sy; ++rep) {
                const int py = y + i * sy + rep;
                for (int bit = 0; bit < 8; ++bit) {
                    const bool set = bits & (0x80 >> bit);
                    const int want = set ? colour : background;
                    for (int k = 0; k < sx; ++k) {
                        const int px = left + bit * sx + k;
                        const int got = pixelAt(px, py);
                        const bool wrong = (set || background >= 0) ? got != want : got == colour;
                        if (wrong && found++ < 5)
                            problems << "char " << n << " (" << int(code) << ") at (" << px << "," << py << "): " << got
                                     << " instead of " << want << "; ";
                    }
                }
            }
        }
    }
    if (found > 5) problems << found << " differences in all";
    return problems.str();
}

}  // namespace glyphs
