"""The log of the all-moving load (scripts/lib/all-moving.py) as Quillmere writes it, without
running it: 16 devices x 16 controls, every control changing at every cycle, each cycle's
batches stamped alike, banners at both ends.
    python3 scripts/lib/all-moving-log.py SECONDS [CYCLES_PER_SECOND] > Quillmere.log
The soak run under Wine manages about 6.6 cycles a second (BENCHMARKS.md): 600 s give about a
million change lines, the size quillmere-plot is measured with."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "lib"))
from qm import AXES, BUTTONS, convert_axis  # noqa: E402  the conversion and labels the Wine tier checks with

seconds = float(sys.argv[1])
rate = float(sys.argv[2]) if len(sys.argv) > 2 else 6.6
ms_total = int(seconds * 1000)
ramp_ms = ms_total + 5000
cycles = int(seconds * rate)
axes = [label for label, offset in AXES]
groups = [label for label, offset in BUTTONS]


def ramp(start, end, t):
    return start + (end - start) * t // ramp_ms


out = sys.stdout.buffer
out.write(b'********* "Quillmere" Log file opened *********\r\n')
write = []
for d in range(1, 17):
    write.append(b"% 9d: vJoy device %d is free\r\n" % (0, d))
out.write(b"".join(write))
for k in range(cycles):
    t = int(k * 1000 / rate) + 50
    chunk = []
    for d in range(1, 17):
        stamp = b"% 9d: Joy %d: " % (t, d)
        for c, label in enumerate(axes):
            raw = ramp(100 * c, 65535 - 100 * d, t) & 0xFFFF
            chunk.append(stamp + b"%s = %d\r\n" % (label.encode(), 16384 - convert_axis(raw, 0, 65535)))
        for c, label in enumerate(groups):
            bits = ramp(d * 1000 + c + 8, 0xFFFFFFF0, t) & 0xFFFFFFFF
            chunk.append(stamp + b"%s = x%08X\r\n" % (label.encode(), bits))
        for h in range(4):
            chunk.append(stamp + b"POV%d = %.2f\r\n" % (h + 1, ramp(0, 35999, t) / 100.0))
        chunk.append(b"\n")
    out.write(b"".join(chunk))
out.write(b'********* "Quillmere" Log file closed *********\r\n')
