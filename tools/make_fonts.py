#!/usr/bin/env python3
"""Builds src/platform/pc/font_data.inc, the simulated video ROM's three fonts.

The glyphs come from the freely licensed Uni2-VGA console fonts (package
console-setup-linux, see src/platform/pc/FONT-LICENSE): every code page 437
character is looked up by its Unicode code point in the font's Unicode table.
A character one font lacks is drawn by the script (block elements and the
two pointing triangles) or else fitted from the glyph of another height.

Usage: tools/make_fonts.py [--fonts DIR] [--output FILE]
"""
import argparse
import gzip
import os
import sys

# Code page 437, codes 0-255, with the graphic symbols of 1-31 and 127.
CP437 = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
] + list(range(0x20, 0x7F)) + [
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
]
assert len(CP437) == 256

def mirrored(byte):
    return int(format(byte, "08b")[::-1], 2)


def drawn_glyph(point, height):
    """The half blocks, the dark shade and the pointers the fonts lack, drawn to the cell."""
    if point in (0x25BA, 0x25C4):  # black right- / left-pointing pointer: a solid triangle
        rows = (height * 11 // 16) | 1
        top = (height - rows) // 2
        glyph = bytearray(height)
        for k in range(rows):
            width = min(k + 1, rows - k)
            bits = ((0xFF << (8 - width)) & 0xFF) >> 1
            glyph[top + k] = bits if point == 0x25BA else mirrored(bits)
        return bytes(glyph)
    half = height // 2
    if point == 0x2580:  # upper half block
        return bytes([0xFF] * half + [0x00] * (height - half))
    if point == 0x2584:  # lower half block
        return bytes([0x00] * half + [0xFF] * (height - half))
    if point == 0x258C:  # left half block
        return bytes([0xF0] * height)
    if point == 0x2590:  # right half block
        return bytes([0x0F] * height)
    if point == 0x2593:  # dark shade: three pixels of four set
        return bytes([0xDD if row % 2 == 0 else 0x77 for row in range(height)])
    return None


def fit_glyph(glyph, height):
    """Fits a glyph of another font height to height rows by adding or dropping blank edge rows."""
    rows = list(glyph)
    top = True
    while len(rows) < height:
        if top:
            rows.insert(0, 0)
        else:
            rows.append(0)
        top = not top
    while len(rows) > height:
        if rows[0] == 0 and (top or rows[-1] != 0):
            rows.pop(0)
        else:
            rows.pop()
        top = not top
    return bytes(rows)


def read_psf1(path):
    """Returns (height, {code point: glyph bytes}) of a PSF1 font with a Unicode table."""
    with gzip.open(path, "rb") as f:
        data = f.read()
    if data[0:2] != b"\x36\x04":
        raise ValueError(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 0x01 else 256
    if not mode & 0x02:
        raise ValueError(f"{path}: no Unicode table")
    glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
    table = data[4 + count * height:]
    mapping = {}
    glyph = 0
    pos = 0
    in_sequence = False
    while pos + 1 < len(table) and glyph < count:
        value = table[pos] | (table[pos + 1] << 8)
        pos += 2
        if value == 0xFFFF:
            glyph += 1
            in_sequence = False
        elif value == 0xFFFE:
            in_sequence = True
        elif not in_sequence:
            mapping.setdefault(value, glyphs[glyph])
    return height, mapping


def build(fonts_dir):
    fonts = {}
    for height in (16, 14, 8):
        name = os.path.join(fonts_dir, f"Uni2-VGA{height}.psf.gz")
        font_height, mapping = read_psf1(name)
        if font_height != height:
            raise ValueError(f"{name}: glyphs are {font_height} rows high")
        fonts[height] = mapping
    tables = {}
    drawn = {}  # height -> [(code, how)]
    for height in (16, 14, 8):
        mapping = fonts[height]
        table = bytearray()
        for code in range(256 if height != 8 else 128):
            point = CP437[code]
            if code == 0:
                glyph = bytes(height)
            elif point in mapping:
                glyph = mapping[point]
            elif drawn_glyph(point, height) is not None:
                glyph = drawn_glyph(point, height)
                drawn.setdefault(height, []).append((code, "drawn"))
            else:
                others = [h for h in (16, 14, 8) if h != height and point in fonts[h]]
                if not others:
                    raise ValueError(f"no font has code {code} (U+{point:04X})")
                other = min(others, key=lambda h: abs(h - height))
                glyph = fit_glyph(fonts[other][point], height)
                drawn.setdefault(height, []).append((code, f"from {other}-high"))
            table += glyph
        tables[height] = bytes(table)
    return tables, drawn


def emit(tables, drawn):
    out = ["// Generated by tools/make_fonts.py from the Uni2-VGA console fonts",
           "// (see FONT-LICENSE); do not edit.",
           "// Code page 437 order; the 8-high table holds codes 0-127 only."]
    for height in (16, 14, 8):
        codes = drawn.get(height, [])
        if codes:
            out.append(f"// {height}-high, not in the font: " + ", ".join(f"{c} ({how})" for c, how in codes))
    for height in (16, 14, 8):
        table = tables[height]
        out.append(f"constexpr uint8_t kFont{height}[{len(table)}] = {{")
        for start in range(0, len(table), height):
            glyph = table[start:start + height]
            out.append("    " + ", ".join(f"0x{b:02X}" for b in glyph) + f",  // {start // height}")
        out.append("};")
    out.append("// The Unicode code point of each code page 437 character.")
    out.append("constexpr char32_t kCp437Unicode[256] = {")
    for start in range(0, 256, 8):
        out.append("    " + ", ".join(f"0x{p:04X}" for p in CP437[start:start + 8]) + ",")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("--output", default=os.path.join(here, "..", "src", "platform", "pc", "font_data.inc"))
    args = parser.parse_args()
    tables, drawn = build(args.fonts)
    with open(args.output, "w") as f:
        f.write(emit(tables, drawn))
    for height, codes in sorted(drawn.items()):
        print(f"{height}-high, not in the font: {codes}", file=sys.stderr)


if __name__ == "__main__":
    main()
