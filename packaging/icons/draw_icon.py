#!/usr/bin/env python3
"""Draws the desktop icon of the window version: a hatched histogram of a normal sample under
its bell curve, in a framed blue window, in the PC's 16 colours, as 32 x 32 pixel art.

Writes lumavero-sim.svg and lumavero-sim-N.png (N = 32, 64, 128, 256) beside this script.
The output depends on nothing but this file: run it again after changing the drawing.
"""
import math
import os
import struct
import zlib

# The PC palette, by colour number.
BLACK, BLUE, CYAN, WHITE = 0x000000, 0x0000AA, 0x00AAAA, 0xFFFFFF
LIGHT_CYAN, YELLOW, GREY = 0x55FFFF, 0xFFFF55, 0xAAAAAA

SIZE = 32
BASELINE = 26  # the row of the x axis
PEAK = 6  # the row of the curve's top
CENTRE = 15.5  # the curve's middle, between columns 15 and 16
SIGMA = 4.6


def Curve(x):
    """The row of the bell curve above column x (a float; smaller is higher)."""
    return BASELINE - (BASELINE - PEAK) * math.exp(-((x - CENTRE) ** 2) / (2 * SIGMA**2))


def Draw():
    px = [[BLUE] * SIZE for _ in range(SIZE)]
    # A one-cell shadow to the right and below, as every window of the program has.
    for i in range(2, SIZE):
        px[SIZE - 1][i] = BLACK
        px[i][SIZE - 1] = BLACK
    # The single-line frame.
    for i in range(0, SIZE - 1):
        px[0][i] = px[SIZE - 2][i] = WHITE
        px[i][0] = px[i][SIZE - 2] = WHITE
    px[SIZE - 1][0] = px[SIZE - 1][1] = px[0][SIZE - 1] = px[1][SIZE - 1] = BLUE

    # Six bars side by side, four pixels wide, each as high as the curve's mean over it; a
    # light edge on the left and the top, and a diagonal hatch inside, as the program's plots.
    bars = 6
    for bar in range(bars):
        left = 4 + bar * 4
        top = round(sum(Curve(x + 0.5) for x in range(left, left + 4)) / 4) + 2
        for y in range(top, BASELINE):
            for x in range(left, left + 4):
                edge = y == top or x == left or (bar == bars - 1 and x == left + 3)
                px[y][x] = LIGHT_CYAN if edge else (CYAN if (x + y) % 3 == 0 else BLUE)

    # The x axis with its ticks.
    for x in range(2, SIZE - 3):
        px[BASELINE][x] = WHITE
    for x in range(4, SIZE - 3, 4):
        px[BASELINE + 1][x] = GREY

    # The bell curve, joined up column by column.
    previous = None
    for x in range(2, SIZE - 3):
        y = round(Curve(x + 0.5))
        if previous is not None:
            lo, hi = sorted((previous, y))
            for yy in range(lo, hi + 1):
                px[yy][x if yy != previous or lo == hi else x - 1] = YELLOW
        px[y][x] = YELLOW
        previous = y

    return px


def Svg(px):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE * 8}" height="{SIZE * 8}" '
        f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">',
        "<title>LUMAVERO Data Generation and Simulations</title>",
    ]
    for y, row in enumerate(px):
        x = 0
        while x < SIZE:
            end = x
            while end < SIZE and row[end] == row[x]:
                end += 1
            lines.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                         f'fill="#{row[x]:06x}"/>')
            x = end
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def Png(px, scale):
    size = SIZE * scale
    raw = bytearray()
    for row in px:
        line = bytearray([0])  # filter: none
        for colour in row:
            line += bytes([colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF]) * scale
        raw += bytes(line) * scale

    def Chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", header) +
            Chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + Chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    px = Draw()
    with open(os.path.join(here, "lumavero-sim.svg"), "w", encoding="ascii") as out:
        out.write(Svg(px))
    for scale in (1, 2, 4, 8):
        with open(os.path.join(here, f"lumavero-sim-{SIZE * scale}.png"), "wb") as out:
            out.write(Png(px, scale))


if __name__ == "__main__":
    main()
