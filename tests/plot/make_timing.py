"""Writes timing.log, the timing panel's fixture: an 80-second run of one device with
[Options] TimingReport=10, as the program logs it (CR LF, stamps, banners, batches closed by a bare
line feed).
    python3 tests/plot/make_timing.py > tests/plot/timing.log
Device 1's X sweeps and button 0 comes and goes, a change every 100 ms, except where the feed
stands still. The reports come every 10 s, a few milliseconds late now and then, and say a healthy
50 ms poll except for two stretches: a configuration load of 341 ms at 22.4 s (report at 30 s:
largest gap 392 ms, one late tick) and a warning box at 43 s that held the feed until 48.85 s
(report at 50 s: largest gap 5850 ms; its p99 reads 4095 ms, the most the report's histogram
holds).
What the chart must show: 1 panel, 1 axis line, 0 hats, 1 button lane, 1 error mark, 1 timing
panel with 8 reports and its poll period line at 50 ms."""
import sys

out = []
def line(ms, text):
    out.append("% 9d: %s\r\n" % (ms, text))

def timing(ms, ticks, cycles, late, gap, exchange, driver=(1, 3), reloads=(0, 0), held=0):
    """One report as FormatTimingText writes it; exchange and driver times in tenths of a ms."""
    line(ms, "Timing 10 s: ticks %d, cycles %d, late %d; gap median %d ms, p99 %d ms, largest %d ms; "
             "exchange median %d.%d ms, largest %d.%d ms; driver median %d.%d ms, largest %d.%d ms; "
             "reloads %d, longest %d ms; boxes held the feed %d ms"
         % (ticks, cycles, late, gap[0], gap[1], gap[2], exchange[0] // 10, exchange[0] % 10,
            exchange[1] // 10, exchange[1] % 10, driver[0] // 10, driver[0] % 10, driver[1] // 10,
            driver[1] % 10, reloads[0], reloads[1], held))

# Stamp -> the report written then, in stamp order.
reports = {
    10002: dict(ticks=200, cycles=200, late=0, gap=(50, 52, 56), exchange=(6, 11)),
    20001: dict(ticks=200, cycles=200, late=0, gap=(50, 53, 58), exchange=(6, 12)),
    30000: dict(ticks=193, cycles=193, late=1, gap=(50, 58, 392), exchange=(6, 13), reloads=(1, 341)),
    40003: dict(ticks=200, cycles=200, late=0, gap=(50, 52, 57), exchange=(6, 11)),
    50000: dict(ticks=200, cycles=84, late=0, gap=(50, 4095, 5850), exchange=(6, 41), held=5850),
    60001: dict(ticks=200, cycles=200, late=0, gap=(50, 52, 56), exchange=(6, 11)),
    70000: dict(ticks=200, cycles=200, late=0, gap=(50, 53, 59), exchange=(6, 12)),
    80002: dict(ticks=200, cycles=200, late=0, gap=(50, 52, 55), exchange=(6, 10)),
}
stills = [(22400, 22791), (43000, 48850)]  # the load, then the box: no cycle, so no change

out.append('********* "Quillmere" Log file opened *********\r\n')
line(0, "vJoy device 1 is free")
pending = sorted(reports)
prev = {}
for k in range(1, 801):
    ms = 100 * k
    while pending and pending[0] <= ms:
        stamp = pending.pop(0)
        timing(stamp, **reports[stamp])
    if ms == 43000:
        line(ms, "Error 2 reported: failed to send message to KAVORN")
    if any(a <= ms < b for a, b in stills):
        continue
    phase = (k % 80) / 79.0
    values = [("X", "%d" % (-16384 + round(phase * 32767))),
              ("Btns  0-31", "x%08X" % (1 if (k // 15) % 2 else 0))]
    batch = [(label, value) for label, value in values if prev.get(label, "x00000000") != value]
    for label, value in batch:
        prev[label] = value
        line(ms, "Joy 1: %s = %s" % (label, value))
    if batch:
        out.append("\n")
while pending:
    stamp = pending.pop(0)
    timing(stamp, **reports[stamp])
line(80050, "Console: CTRL+C received!")
out.append('********* "Quillmere" Log file closed *********\r\n')
sys.stdout.buffer.write("".join(out).encode("ascii"))
