#!/usr/bin/env python3
"""Writes quillmere.ico beside this script: the program's icon in 48, 32 and 16 pixels, 32-bit
colour with an alpha channel. A stick standing in a round base, drawn from circles and
rectangles so that it needs no drawing library. Run it again after changing the drawing; the
.ico it writes is kept in the repository, so a build needs no Python."""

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


def image(n):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for px in (pixel(x, y, n) for x in range(n)) for c in px)
                    for y in reversed(range(n)))
    mask_row = ((n + 31) // 32) * 4
    mask = bytes(mask_row * n)  # all zero: the alpha channel decides
    return header + rows + mask


def main():
    sizes = [48, 32, 16]
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quillmere.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
