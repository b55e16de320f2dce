#!/usr/bin/env python3
"""Writes quillmere.ico and quillmere-warning.ico beside this script: the program's icon in 48, 32,
24, 20 and 16 pixels, 32-bit colour with an alpha channel, and its warning form for the
notification area. The notification area shows the small icon's size of the display's scaling:
16 pixels at 100 %, 20 at 125 %, 24 at 150 %, 32 at 200 %; LoadIconMetric takes the image of that
size, and scales another one down only where there is none. A stick standing in a round base, drawn from circles and rectangles so that it needs no
drawing library; the warning form puts a yellow triangle with an exclamation mark over its lower
right. Run it again after changing the drawing; the .ico files it writes are kept in the
repository, so a build needs no Python."""

import os
import struct


def pixel(x, y, n):
    """The colour (b, g, r, a) of pixel x, y of an n x n icon; y grows downwards."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    # A dark round base in the lower half, a lighter rim, a red knob on a grey stick.
    base = ((u - 0.5) / 0.42) ** 2 + ((v - 0.78) / 0.18) ** 2
    knob = ((u - 0.5) / 0.16) ** 2 + ((v - 0.2) / 0.16) ** 2
    stick = abs(u - 0.5) < 0.06 and 0.2 < v < 0.75
    if knob <= 1:
        return (40, 40, 210, 255)
    if stick:
        return (150, 150, 150, 255)
    if base <= 1:
        return (90, 60, 30, 255) if base > 0.7 else (60, 40, 20, 255)
    return (0, 0, 0, 0)


def warning_pixel(x, y, n):
    """The warning form: a yellow triangle, dark edged, with a dark exclamation mark, standing on
    the lower right corner over the stick. Edge and mark are at least a pixel wide at 16 pixels."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    half = (v - 0.4) * 0.6  # the triangle's half width at v: its apex at v = 0.4
    edge = max(0.06, 1.0 / n)
    if 0.4 <= v <= 1.0 and abs(u - 0.68) <= half:
        inner = half - abs(u - 0.68) > edge and v < 1.0 - edge
        mark = abs(u - 0.68) < max(0.04, 0.5 / n) and (0.6 < v < 0.8 or 0.86 < v < 0.93)
        if not inner or mark:
            return (20, 20, 20, 255)
        return (0, 200, 250, 255)
    return pixel(x, y, n)


def image(n, draw=pixel):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for px in (draw(x, y, n) for x in range(n)) for c in px)
                    for y in reversed(range(n)))
    mask_row = ((n + 31) // 32) * 4
    mask = bytes(mask_row * n)  # all zero: the alpha channel decides
    return header + rows + mask


def write_icon(name, draw):
    sizes = [48, 32, 24, 20, 16]
    images = [image(n, draw) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with open(path, "wb") as f:
        f.write(out)


def main():
    write_icon("quillmere.ico", pixel)
    write_icon("quillmere-warning.ico", warning_pixel)


if __name__ == "__main__":
    main()
