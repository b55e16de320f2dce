"""Writes sample.log, the chart tests' fixture: a 10-second run of two devices as the program logs
it (CR LF, stamps, banners, batches closed by a bare line feed).
    python3 tests/plot/make_sample.py > tests/plot/sample.log
Device 1 has continuous hats: X sweeps its whole travel, Y the same reversed, buttons 0, 1 and 5
come and go, POV1 turns; POV2..POV4 have no source (centred, then 0.00 for good). Device 2 has
4-way hats: Z stays near the middle, buttons 32 and 63 come and go, POV1 and POV2 move; POV3 and
POV4 have no source (Off, then North for good). Two errors and a two-line message on the way.
What the chart must show: 2 panels, 3 axis lines, 3 hats, 5 button lanes, 2 error marks."""
import sys

out = []
def line(ms, text):
    out.append("% 9d: %s\r\n" % (ms, text))

out.append('********* "Quillmere" Log file opened *********\r\n')
line(0, "vJoy device 1 is free")
line(0, "vJoy device 2 is free")
compass = ["North", "East", "South", "West"]
prev = {}
for k in range(200):
    ms = 50 * k + 50
    if k == 60:
        line(ms, "Error 2 reported: failed to send message to KAVORN")
    if k == 130:
        line(ms, "Error: IPC message failure: not correct KAVORN installation?")
    if k == 90:
        out.append("% 9d: %s\n" % (ms, "vJoy device 3 is already owned by another feeder"))
        out.append("Cannot continue\r\n")
    for d in (1, 2):
        first = k == 0
        phase = (k % 100) / 99.0
        if d == 1:
            sweep = -16384 + round(phase * 32767)
            values = [("X", "%d" % sweep), ("Y", "%d" % (-1 - sweep))]
            bits = (1 if k % 40 < 20 else 0) | (2 if 50 <= k < 150 else 0) | (32 if k % 7 == 0 else 0)
            values.append(("Btns  0-31", "x%08X" % bits))
            hats = ["Off"] * 4 if first else ["%.2f" % ((k * 250) % 36000 / 100.0)] + ["0.00"] * 3
            if 120 <= k < 140:
                hats[0] = "Off"
        else:
            values = [("Z", "%d" % (-2000 + (k % 10) * 400))]
            bits = (1 if k % 30 < 10 else 0) | (0x80000000 if k >= 100 else 0)
            values.append(("Btns 32-63", "x%08X" % bits))
            hats = ["Off"] * 4 if first else [compass[(k // 15) % 4] if k % 45 else "Off",
                                              compass[(k // 50) % 4], "North", "North"]
        values += [("POV%d" % (h + 1), hats[h]) for h in range(4)]
        batch = []
        for label, value in values:
            key = (d, label)
            # Unchanged controls write nothing; a control at zero in the first report neither.
            if prev.get(key) == value or (first and value in ("x00000000",)):
                continue
            prev[key] = value
            batch.append((label, value))
        for label, value in batch:
            line(ms, "Joy %d: %s = %s" % (d, label, value))
        if batch:
            out.append("\n")
out.append('********* "Quillmere" Log file closed *********\r\n')
sys.stdout.buffer.write("".join(out).encode("ascii"))
