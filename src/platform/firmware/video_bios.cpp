#include "platform/firmware/video_bios.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/pc/fonts.h"
#include "platform/pc/rom_layout.h"

namespace pc {

namespace {

constexpr int MODE_TEXT = 0x03;
constexpr int MODE_GRAPHICS = 0x12;
constexpr int CELL_HEIGHT = 16;            // the console's 8x16 cells in mode 12h
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;   // the console's colour in mode 03h
constexpr uint16_t CURSOR_SHAPE = 0x0607;  // scan lines 6-7 of the text cursor
constexpr int TAB_WIDTH = 8;

constexpr uint8_t CHAR_BELL = 7;
constexpr uint8_t CHAR_BACKSPACE = 8;
constexpr uint8_t CHAR_TAB = 9;
constexpr uint8_t CHAR_LINE_FEED = 10;
constexpr uint8_t CHAR_CARRIAGE_RETURN = 13;

// Function 1130h: the font selectors the BIOS answers, with the table's place and height.
struct FontAnswer {
    uint8_t selector;
    uint16_t offset;
    uint16_t height;
};
constexpr FontAnswer FONT_ANSWERS[] = {
    {0x06, FONT16_OFFSET, 16},
    {0x02, FONT14_OFFSET, 14},
    {0x03, FONT8_OFFSET, 8},
};

}  // namespace

VideoBios::VideoBios(Vga& vga, VideoBiosConfig config, std::function<void(int)> onModeSet, std::function<void()> onBell)
    : vga_(vga), config_(config), onModeSet_(std::move(onModeSet)), onBell_(std::move(onBell)) {}

// ---- interrupt 10h

void VideoBios::interrupt10(Registers& r) {
    switch (r.ah()) {
    case 0x00: {
        const int mode = r.al() & 0x7F;
        if (mode == MODE_TEXT || mode == MODE_GRAPHICS) setMode(mode);
        break;
    }
    case 0x02:  // set cursor position: DH row, DL column
        setTextPosition(r.dh() + 1, r.dl() + 1);
        break;
    case 0x03:  // get cursor position and shape
        r.dx = static_cast<uint16_t>(((row_ - 1) << 8) | (column_ - 1));
        r.cx = CURSOR_SHAPE;
        break;
    case 0x06:
    case 0x07: {
        const int lines = r.al();
        scrollWindow(r.ah() == 0x06 ? lines : -lines, r.ch(), r.cl(), r.dh(), r.dl(), r.bh());
        break;
    }
    case 0x0E:  // teletype output
        consoleWrite(r.al());
        break;
    case 0x0F:  // current mode: AL mode, AH columns, BH page
        r.setAl(static_cast<uint8_t>(vga_.mode()));
        r.setAh(80);
        r.setBh(0);
        break;
    case 0x10:
        if (r.al() == 0x10) {
            vga_.setDac(r.bl(), r.dh(), r.ch(), r.cl());
        } else if (r.al() == 0x15) {  // read one DAC register
            const auto c = vga_.dac(r.bl());
            r.setHigh(r.dx, c[0]);
            r.setHigh(r.cx, c[1]);
            r.setLow(r.cx, c[2]);
        }
        break;
    case 0x11:
        if (r.al() == 0x30) {
            for (const FontAnswer& f : FONT_ANSWERS) {
                if (r.bh() != f.selector) continue;
                r.es = FONT_SEGMENT;
                r.bp = f.offset;
                r.cx = f.height;
                r.setLow(r.dx, static_cast<uint8_t>(textRows() - 1));
            }
        }
        break;
    case 0x12:
        if (r.bl() == 0x36 && r.al() <= 1) {  // screen refresh: AL 0 on, 1 off
            vga_.setScreenEnabled(r.al() == 0);
            r.setAl(0x12);
        } else if (r.bl() == 0x32 && r.al() <= 1) {  // video addressing: AL 0 on, 1 off
            vga_.setAddressingEnabled(r.al() == 0);
            r.setAl(0x12);
        }
        break;
    case 0x1A:
        if (r.al() == 0x00) {
            r.setAl(0x1A);
            r.setBl(config_.displayPrimary);
            r.setBh(config_.displaySecondary);
        }
        break;
    default: break;  // not provided: the registers stay as they came
    }
}

void VideoBios::setMode(int mode) {
    vga_.setMode(mode);
    colour_ = 15;
    x_ = y_ = 0;
    row_ = column_ = 1;
    syncCursor();
    if (onModeSet_) onModeSet_(mode);
}

int VideoBios::textRows() const { return vga_.mode() == MODE_GRAPHICS ? GRAPHICS_TEXT_ROWS : Vga::TEXT_ROWS; }

namespace {

// The rows of a scroll: each row moved by count (up or down), the rows it uncovers blanked;
// the whole window blanked when clear.
template <typename Copy, typename Blank>
void scrollRows(int top, int bottom, int count, bool clear, bool up, Copy copyRow, Blank blankRow) {
    if (clear) {
        for (int row = top; row <= bottom; ++row) blankRow(row);
    } else if (up) {
        for (int row = top; row <= bottom - count; ++row) copyRow(row, row + count);
        for (int row = bottom - count + 1; row <= bottom; ++row) blankRow(row);
    } else {
        for (int row = bottom; row >= top + count; --row) copyRow(row, row - count);
        for (int row = top; row < top + count; ++row) blankRow(row);
    }
}

}  // namespace

void VideoBios::scrollWindow(int lines, int top, int left, int bottom, int right, uint8_t fill) {
    bottom = std::min(bottom, textRows() - 1);
    right = std::min(right, Vga::TEXT_COLUMNS - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int count = std::abs(lines);
    const bool clear = count == 0 || count >= height;
    const bool up = lines > 0;

    if (vga_.mode() == MODE_GRAPHICS) {
        if (!vga_.addressingEnabled()) return;
        // Cells are one byte of each plane wide, so the move is whole bytes of rows, all
        // four planes at once and whatever the graphics controller holds.
        const uint8_t colour = fill & 0x0F;
        auto copyRow = [&](int to, int from) {
            for (int line = 0; line < CELL_HEIGHT; ++line) {
                const uint32_t dst = (to * CELL_HEIGHT + line) * Vga::BYTES_PER_ROW;
                const uint32_t src = (from * CELL_HEIGHT + line) * Vga::BYTES_PER_ROW;
                vga_.copyAllPlanes(dst + left, src + left, static_cast<uint32_t>(right - left + 1));
            }
        };
        auto blankRow = [&](int row) {
            for (int line = 0; line < CELL_HEIGHT; ++line)
                vga_.fillSpan(left * 8, right * 8 + 7, row * CELL_HEIGHT + line, colour);
        };
        scrollRows(top, bottom, count, clear, up, copyRow, blankRow);
        return;
    }

    auto& text = vga_.textBuffer();
    auto copyRow = [&](int to, int from) {
        std::copy(&text[(from * Vga::TEXT_COLUMNS + left) * 2], &text[(from * Vga::TEXT_COLUMNS + right) * 2 + 2],
                  &text[(to * Vga::TEXT_COLUMNS + left) * 2]);
    };
    auto blankRow = [&](int row) {
        for (int c = left; c <= right; ++c) {
            text[(row * Vga::TEXT_COLUMNS + c) * 2] = ' ';
            text[(row * Vga::TEXT_COLUMNS + c) * 2 + 1] = fill;
        }
    };
    scrollRows(top, bottom, count, clear, up, copyRow, blankRow);
}

// ---- the graphics layer

void VideoBios::setColor(int colour) { colour_ = colour & 0x0F; }

void VideoBios::rectangle(int control, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const auto c = static_cast<uint8_t>(colour_);
    if (control == GRAPH_FILL) {
        for (int y = y1; y <= y2; ++y) vga_.fillSpan(x1, x2, y, c);
        return;
    }
    vga_.fillSpan(x1, x2, y1, c);
    vga_.fillSpan(x1, x2, y2, c);
    for (int y = y1 + 1; y < y2; ++y) {
        vga_.putPixel(x1, y, c);
        vga_.putPixel(x2, y, c);
    }
}

void VideoBios::moveTo(int x, int y) {
    x_ = x;
    y_ = y;
}

void VideoBios::lineTo(int x, int y) {
    // Bresenham from the current position; both end points are drawn.
    const auto c = static_cast<uint8_t>(colour_);
    int px = x_, py = y_;
    const int dx = std::abs(x - px), dy = -std::abs(y - py);
    const int sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        vga_.putPixel(px, py, c);
        if (px == x && py == y) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
    x_ = x;
    y_ = y;
}

void VideoBios::setPixel(int x, int y) { vga_.putPixel(x, y, static_cast<uint8_t>(colour_)); }

void VideoBios::ellipse(int control, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const auto c = static_cast<uint8_t>(colour_);
    const int w = x2 - x1, h = y2 - y1;
    const double a = w / 2.0, b = h / 2.0;
    // inset[i]: how far row i's outermost pixel lies inside the box's left (and right) edge.
    // A pixel belongs to the figure when its centre lies inside the ellipse whose radii
    // reach half a pixel beyond the extreme pixels, which gives round ends rather than
    // one-pixel points. Computed for the upper half and mirrored, so the figure is
    // symmetric both ways.
    std::vector<int> inset(h + 1);
    for (int i = 0; i <= h / 2; ++i) {
        const double dy = (b - i) / (b + 0.5);
        const double halfWidth = (a + 0.5) * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        const int v = static_cast<int>(std::ceil(a - halfWidth - 1e-9));
        inset[i] = inset[h - i] = std::clamp(v, 0, w / 2);
    }
    for (int i = 0; i <= h; ++i) {
        const int y = y1 + i;
        const int left = x1 + inset[i], right = x2 - inset[i];
        if (control == GRAPH_FILL) {
            vga_.fillSpan(left, right, y, c);
            continue;
        }
        // The border of each row runs from its outermost pixel in to where the next row
        // nearer the top or bottom edge begins, so flat parts have no gaps.
        if (i == 0 || i == h) {
            vga_.fillSpan(left, right, y, c);
            continue;
        }
        const int towardsEdge = i <= h / 2 ? i - 1 : i + 1;
        const int run = std::max(0, inset[towardsEdge] - inset[i] - 1);
        vga_.fillSpan(left, std::min(left + run, x1 + w / 2), y, c);
        vga_.fillSpan(std::max(right - run, x2 - w / 2), right, y, c);
    }
}

void VideoBios::floodFill(int x, int y, int boundaryColour) {
    if (!vga_.addressingEnabled() || x < 0 || y < 0 || x >= Vga::WIDTH || y >= Vga::HEIGHT) return;
    const auto boundary = static_cast<uint8_t>(boundaryColour & 0x0F);
    if (vga_.pixel(x, y) == boundary) return;
    const auto c = static_cast<uint8_t>(colour_);
    // A visited map rather than the fill colour tells what is done, so a region that
    // already has the fill colour (or a fill colour other than the boundary's) ends too.
    std::vector<uint8_t> visited(Vga::WIDTH * Vga::HEIGHT, 0);
    std::vector<std::pair<int, int>> pending;
    pending.emplace_back(x, y);
    visited[y * Vga::WIDTH + x] = 1;
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        vga_.putPixel(px, py, c);
        const std::pair<int, int> next[] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& [nx, ny] : next) {
            if (nx < 0 || ny < 0 || nx >= Vga::WIDTH || ny >= Vga::HEIGHT) continue;
            uint8_t& seen = visited[ny * Vga::WIDTH + nx];
            if (seen) continue;
            seen = 1;
            if (vga_.pixel(nx, ny) != boundary) pending.emplace_back(nx, ny);
        }
    }
}

// ---- console output

void VideoBios::setTextPosition(int row, int column) {
    row_ = std::clamp(row, 1, textRows());
    column_ = std::clamp(column, 1, Vga::TEXT_COLUMNS);
    syncCursor();
}

void VideoBios::syncCursor() {
    vga_.cursorRow = row_ - 1;
    vga_.cursorColumn = column_ - 1;
}

void VideoBios::drawCell(int row, int column, uint8_t code) {
    if (vga_.mode() == MODE_GRAPHICS) {
        if (!vga_.addressingEnabled()) return;
        // Opaque: colour 15 where the glyph is set, 0 elsewhere, so each glyph row is
        // the same byte in all four planes.
        const uint8_t* glyph = romFont(16) + code * CELL_HEIGHT;
        for (int line = 0; line < CELL_HEIGHT; ++line) {
            const uint32_t addr = (row * CELL_HEIGHT + line) * Vga::BYTES_PER_ROW + column;
            vga_.setAllPlanesByte(addr, glyph[line]);
        }
        return;
    }
    auto& text = vga_.textBuffer();
    text[(row * Vga::TEXT_COLUMNS + column) * 2] = code;
    text[(row * Vga::TEXT_COLUMNS + column) * 2 + 1] = TEXT_ATTRIBUTE;
}

void VideoBios::newLine() {
    if (row_ < textRows()) {
        ++row_;
        return;
    }
    // Past the last row: the screen moves up one text row.
    scrollWindow(1, 0, 0, textRows() - 1, Vga::TEXT_COLUMNS - 1, vga_.mode() == MODE_GRAPHICS ? 0 : TEXT_ATTRIBUTE);
}

void VideoBios::consoleWrite(uint8_t code) {
    switch (code) {
    case CHAR_BELL:
        if (onBell_) onBell_();
        return;
    case CHAR_LINE_FEED:
        column_ = 1;
        newLine();
        break;
    case CHAR_CARRIAGE_RETURN: column_ = 1; break;
    case CHAR_BACKSPACE:
        if (column_ > 1) --column_;
        break;
    case CHAR_TAB: column_ = std::min(((column_ - 1) / TAB_WIDTH + 1) * TAB_WIDTH + 1, Vga::TEXT_COLUMNS); break;
    default:
        drawCell(row_ - 1, column_ - 1, code);
        if (++column_ > Vga::TEXT_COLUMNS) {
            column_ = 1;
            newLine();
        }
        break;
    }
    syncCursor();
}

void VideoBios::consoleWrite(const std::string& text) {
    for (char ch : text) consoleWrite(static_cast<uint8_t>(ch));
}

}  // namespace pc
