#!/usr/bin/env python3
"""Draws the desktop icons (hicolor 48x48 and 256x256 PNG) from the program's own pointer.

The program runs headless on the sample disk and takes two screenshots of its main screen: one with
the mouse over the plain blue panel at (300, 300), one with the mouse moved away. The pixels that
differ inside the 32x32 pointer cell are the pointer as the card shows it (white fill, black
outline); they are enlarged by a whole factor, without smoothing, and centred on a transparent
square.

    tools/make_icons.py build/torv2util [packaging/icons]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HOT_X, HOT_Y = 300, 300   # over the main screen's plain panel
AWAY_X, AWAY_Y = 40, 440  # somewhere else
CELL = 32                 # the card's pointer is a 32x32 pattern
SIZES = (48, 256)


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        ftype, cur = line[0], bytearray(line[1:])
        for i in range(stride):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                cur[i] = (cur[i] + a) & 255
            elif ftype == 2:
                cur[i] = (cur[i] + b) & 255
            elif ftype == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(cur[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = cur
    return width, height, rows


def write_png(path, size, pixels):
    """An 8-bit RGBA PNG from a size x size list of rows of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def pointer(program):
    """The pointer's pixels: a dict (x, y) -> (r, g, b), relative to its hot spot."""
    with tempfile.TemporaryDirectory() as tmp:
        shown, away = os.path.join(tmp, "shown.png"), os.path.join(tmp, "away.png")
        script = os.path.join(tmp, "icons.txt")
        with open(script, "w") as f:
            f.write(f"move {HOT_X} {HOT_Y}\nsnap {shown}\nmove {AWAY_X} {AWAY_Y}\nsnap {away}\nkey esc\n")
        env = dict(os.environ, XDG_DATA_HOME=tmp)
        subprocess.run([program, "--script", script, "--drive", "C=none"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        _, _, with_pointer = read_png(shown)
        _, _, without = read_png(away)
    cell = {}
    for dy in range(CELL):
        for dx in range(CELL):
            x, y = HOT_X + dx, HOT_Y + dy
            if with_pointer[y][x] != without[y][x]:
                cell[(dx, dy)] = with_pointer[y][x]
    assert cell, "no pointer on the screenshot"
    return cell


def icon(cell, size):
    """The pointer enlarged by the largest whole factor that fits, centred on a transparent square."""
    width = max(x for x, _ in cell) + 1
    height = max(y for _, y in cell) + 1
    factor = size // max(width, height)
    left = (size - width * factor) // 2
    top = (size - height * factor) // 2
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for (x, y), (r, g, b) in cell.items():
        for yy in range(top + y * factor, top + (y + 1) * factor):
            for xx in range(left + x * factor, left + (x + 1) * factor):
                pixels[yy][xx] = (r, g, b, 255)
    return pixels


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "packaging", "icons")
    cell = pointer(program)
    for size in SIZES:
        folder = os.path.join(out, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "torv2util.png")
        write_png(path, size, icon(cell, size))
        print(path)


if __name__ == "__main__":
    main()
