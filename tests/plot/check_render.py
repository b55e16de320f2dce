"""Judges what headless Chromium made of a chart page.
    python3 check_render.py DOM PNG PANELS AXES HATS LANES ERRORS [TIMING [TEXT...]]
DOM is the page as the browser parsed it (--dump-dom), PNG its screenshot. Fails (exit 1) when
the browser's DOM holds another number of panels, axis lines, hats, button lanes, error marks or
timing panels (0 unless given) than expected, when the screenshot lacks any of the colours
those series are drawn in (a page that did not render, or rendered without its series, shows
none of them), or when a TEXT stands in none of the DOM's text (a page whose bytes the browser
read in another encoding than they were written in gives other characters)."""
from html.parser import HTMLParser
import re
import struct
import sys
import zlib


def read_png(path):
    """Width, height and rows of RGB(A) bytes of an 8-bit, non-interlaced PNG (what Chromium
    writes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG" % path)
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit("%s: unexpected PNG format (depth %d, colour %d)" % (path, depth, colour))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def count_hue(rows, bpp, test):
    """Pixels whose colour passes |test|: thin strokes come out as blends with the background, so
    colours are told apart by which channels stand out, not by exact values."""
    n = 0
    for line in rows:
        for i in range(0, len(line), bpp):
            if test(line[i], line[i + 1], line[i + 2]):
                n += 1
    return n


class TextOf(HTMLParser):
    """The text of a document: its text nodes, character references resolved, markup left out."""

    def __init__(self):
        super().__init__()
        self.text = []

    def handle_data(self, data):
        self.text.append(data)


def main():
    dom_path, png_path = sys.argv[1], sys.argv[2]
    panels, axes, hats, lanes, errors = (int(x) for x in sys.argv[3:8])
    timing = int(sys.argv[8]) if len(sys.argv) > 8 else 0
    texts = sys.argv[9:]
    dom = open(dom_path, encoding="latin-1").read()
    failed = False
    counts = [
        ("panels", r'<section class="panel"', panels),
        ("axis lines", r'<path class="axis-line" d="M', axes),
        ("hats", r'<g class="hat"', hats),
        ("button lanes", r'<g class="lane"', lanes),
        ("error marks", r'<path class="error-mark"', errors),
        ("timing panels", r'<section class="timing"', timing),
    ]
    # A timing panel draws each of its three series, each with a line to draw.
    for series in ("median", "p99", "largest"):
        counts.append(("timing " + series, r'data-series="%s" d="M' % series, timing))
    for what, pattern, expected in counts:
        found = len(re.findall(pattern, dom))
        print("%-16s expected %3d, in the browser's DOM %3d" % (what, expected, found))
        failed |= found != expected

    if texts:
        parser = TextOf()
        parser.feed(open(dom_path, "rb").read().decode("utf-8", errors="replace"))
        # Text nodes joined by a character no text holds: a match never spans two of them.
        whole = "\0".join(parser.text)
        for text in texts:
            found = text in whole
            print("text %-40s %s" % (ascii(text), "in the DOM's text" if found else "NOT in the DOM's text"))
            failed |= not found

    width, height, bpp, rows = read_png(png_path)
    print("screenshot       %dx%d" % (width, height))
    # The colours of the page's style sheet, one for each kind of series the sample holds: axis
    # blue #1f5fa8, hat purple #8a3ab9, lane green #2a8a3a, error red #dd2222 (the marks).
    colours = [
        ("axis blue", lambda r, g, b: b > r + 50 and b > g + 25 and g > r + 10, axes, 100),
        ("hat purple", lambda r, g, b: r > g + 30 and b > g + 40, hats, 100),
        ("lane green", lambda r, g, b: g > r + 40 and g > b + 40, lanes, 100),
        # A mark is a small triangle: some 30 pixels.
        ("error red", lambda r, g, b: r > g + 80 and r > b + 80, errors, 25),
        # The timing panel's series: median teal #137a6e, p99 amber #d08a00, largest magenta
        # #c0307e; each runs across the run's reports, a few hundred pixels at least.
        ("timing teal", lambda r, g, b: g > r + 60 and b > r + 50 and abs(g - b) < 40, timing, 300),
        ("timing amber", lambda r, g, b: r > b + 80 and g > b + 40 and r > g + 30, timing, 300),
        ("timing magenta", lambda r, g, b: r > g + 60 and b > g + 30 and r > b + 20, timing, 300),
    ]
    for what, test, series, least in colours:
        n = count_hue(rows, bpp, test)
        print("%-16s %6d pixels" % (what, n))
        # Each series draws a line or bars across much of the time line; stray pixels are not one.
        if series > 0 and n < least * series:
            print("  too few: the series were not drawn")
            failed = True
    sys.exit(1 if failed else 0)


main()
