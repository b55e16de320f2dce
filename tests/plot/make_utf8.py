"""Writes utf8.log, the fixture of the chart's text beyond ASCII: a 5-second run of one device as
the program logs it (CR LF, stamps, banners, batches closed by a bare line feed).
    python3 tests/plot/make_utf8.py > tests/plot/utf8.log
The log is in the code page of the program that wrote it. Device 2 is held by a program with a
Cyrillic name, as a program whose code page is UTF-8 (Windows 10 1903 on) logs it; a box from the
tray's menu names a folder with an e acute as Windows-1252 (before 1903) writes it, the one byte
0xE9. A real log is one run's, in one code page, save for text read from a file such as the
configuration; this one holds both so that one page shows both.
What the chart must show: 1 panel, 1 axis line, 0 hats, 1 button lane, 0 error marks, 0 timing
panels; among its texts (as hover text) the owner's name and the folder's."""
import sys

OWNER = "vJoy device 2 is held by process 4242 (\u041f\u0440\u0438\u043c\u0435\u0440.exe)"  # Пример.exe
BOX = "Could not open C:\\Users\\Andr\u00e9\\Quillmere\\Quillmere.log: the file was not found (error 2)"

out = []
def line(ms, text, encoding="ascii"):
    out.append(("% 9d: " % ms).encode("ascii") + text.encode(encoding) + b"\r\n")

out.append(b'********* "Quillmere" Log file opened *********\r\n')
line(0, "vJoy device 1 is free")
out.append(("% 9d: " % 0).encode("ascii") + b"vJoy device 2 is already owned by another feeder\nCannot continue\r\n")
line(0, OWNER, "utf-8")
prev = {}
for k in range(1, 101):
    ms = 50 * k
    if k == 60:
        line(ms, BOX, "cp1252")
    phase = (k % 50) / 49.0
    values = [("X", "%d" % (-16384 + round(phase * 32767))),
              ("Btns  0-31", "x%08X" % (1 if (k // 10) % 2 else 0))]
    batch = [(label, value) for label, value in values if prev.get(label, "x00000000") != value]
    for label, value in batch:
        prev[label] = value
        line(ms, "Joy 1: %s = %s" % (label, value))
    if batch:
        out.append(b"\n")
line(5050, "Console: CTRL+C received!")
out.append(b'********* "Quillmere" Log file closed *********\r\n')
sys.stdout.buffer.write(b"".join(out))
