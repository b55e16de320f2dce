#!/usr/bin/env bash
# The feed's pace under Wine with the console at its busiest: 16 devices x 16 controls read from
# ramps of the stand-in simulator (the soak's load), so every cycle logs 256 change lines, every
# one of them mirrored to the console. From the stand-in driver's journal it prints
#   - cycles a second: device 1's reports a second (the program polls every 50 ms, so 20 at most);
#   - device 1 to 16 in one cycle: the time from device 1's report to device 16's, which is the
#     cycle's logging (15 devices' batches of change lines) and 15 reports to the driver;
#   - that span split in two, from the program's log beside the journal: the time from each
#     device's lines being stamped to the next device's report reaching the stand-in driver (the
#     lines' write to the log file and the console), and from that report to the next lines'
#     stamp (the stand-in driver journaling the report). Both clocks count whole milliseconds, so
#     one device's share is rough; the sums over a cycle are what the split is for;
#   - the acquisition pass before each cycle: from the tick's first driver call to device 1's
#     report, which is 48 driver calls (three per device, each journaled by the stand-in driver)
#     and the exchange with the stand-in simulator;
#   - the machine's load average at the start and the end, for what else was running.
# The first seconds (start-up, taking the devices) are left out of both figures.
#   scripts/console-load.sh [SECONDS]   (default 20)
# QM_BIN names the folder of the built Windows programs (default build/win64/bin, built first), so
# the same command measures an older build too.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
settle=3  # seconds after device 1's first report that the figures leave out

source scripts/lib/measure.sh
qm_measure_begin console-load

# Every control of every device moving for the whole run: the shared load of the soak and this.
python3 "$QM_ROOT/scripts/lib/all-moving.py" "$seconds" load-scenario

qm_measure_start load-scenario
echo "== console load: ${seconds}s, 16 devices x 16 controls moving; programs from $QM_BIN"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
sleep "$seconds"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
qm_measure_stop

qm_measure_report "$settle" "$QM_MEASURE_CODE" <<'PY'
import sys
from qm import *
settle, code = (int(a) for a in sys.argv[1:3])
calls = [c for c in read_journal("vJoyInterface.journal") if c[1] == "UpdateVJD"]
first = next((c[0] for c in calls if c[2] == 1), None)
if first is None:
    sys.exit("console-load: device 1 received no report")
calls = [c for c in calls if c[0] - first >= settle * 1000]
# One cycle reports to devices 1 to 16 in turn: each report to device 1 opens a cycle, and the
# cycle's report to device 16 (if it came before the next report to device 1) closes it.
cycles, spans, open_at = [], [], None
for ms, function, device, result, report in calls:
    if device == 1:
        cycles.append(ms)
        open_at = ms
    elif device == 16 and open_at is not None:
        spans.append(ms - open_at)
        open_at = None
failures = []
if len(cycles) < 2:
    sys.exit("console-load: too few cycles after the first %d s (%d)" % (settle, len(cycles)))
elapsed = (cycles[-1] - cycles[0]) / 1000.0
print("cycles a second: %.1f (%d cycles over %.1f s)" % ((len(cycles) - 1) / elapsed, len(cycles), elapsed))
gaps = sorted(b - a for a, b in zip(cycles, cycles[1:]))
print("cycle period ms: median %d, p90 %d, max %d" % (percentile(gaps, 0.5), percentile(gaps, 0.9), gaps[-1]))
if spans:
    spans.sort()
    print("device 1 to 16 in one cycle ms: median %d, p90 %d, max %d (%d cycles)" % (
        percentile(spans, 0.5), percentile(spans, 0.9), spans[-1], len(spans)))
else:
    failures.append("no cycle reached device 16")
# The log's batches: stamped lines "Joy d: ...", each batch ended by a bare line feed. A batch's
# first stamp is when its lines were formed, just after its device's report went to the driver.
batches, batch = [], None
with open("Quillmere.log", "rb") as f:
    for raw in f.read().decode("latin-1").split("\n"):
        words = raw.split()
        if len(words) >= 3 and words[0].endswith(":") and words[1] == "Joy":
            if batch is None:
                batch = (int(words[0][:-1]), int(words[2].rstrip(":")))
        elif raw.strip() == "" and batch is not None:
            batches.append(batch)
            batch = None
# Each report in turn against the next batch of its device; the log's clock starts at the run's
# first line, the journal's at the machine's start, and a report always comes before its lines,
# so the difference of the two clocks is the greatest of (report time - its lines' stamp).
pairs, at = [], 0
for ms, function, device, result, report in (c for c in read_journal("vJoyInterface.journal") if c[1] == "UpdateVJD"):
    if at < len(batches) and batches[at][1] == device:
        pairs.append((ms, batches[at][0], device))
        at += 1
if pairs:
    origin = max(ms - stamp for ms, stamp, device in pairs)
    writing, driver, spans_of = [], [], None
    for (ms, stamp, device), (ms2, stamp2, device2) in zip(pairs, pairs[1:]):
        if ms - first < settle * 1000:
            continue
        if device == 1:
            spans_of = [0, 0]
            writing.append(spans_of)
        if spans_of is not None and device2 == device + 1:
            spans_of[0] += ms2 - (stamp + origin)
            spans_of[1] += (stamp2 + origin) - ms2
    if writing:
        lines_ms = sorted(w[0] for w in writing)
        driver_ms = sorted(w[1] for w in writing)
        print("of which devices 1-15's lines written, ms a cycle: median %d, p90 %d, max %d" % (
            percentile(lines_ms, 0.5), percentile(lines_ms, 0.9), lines_ms[-1]))
        print("of which devices 2-16 at the stand-in driver, ms a cycle: median %d, p90 %d, max %d" % (
            percentile(driver_ms, 0.5), percentile(driver_ms, 0.9), driver_ms[-1]))
# Each pass begins with vJoyEnabled; its cycle's first report is device 1's next UpdateVJD.
passes, pass_at = [], None
for ms, function, device, result, report in read_journal("vJoyInterface.journal"):
    if ms - first < settle * 1000:
        continue
    if function == "vJoyEnabled" and pass_at is None:
        pass_at = ms
    elif function == "UpdateVJD" and device == 1 and pass_at is not None:
        passes.append(ms - pass_at)
        pass_at = None
if passes:
    passes.sort()
    print("acquisition pass and exchange before device 1's report ms: median %d, p90 %d, max %d" % (
        percentile(passes, 0.5), percentile(passes, 0.9), passes[-1]))
if code != 0:
    failures.append("Quillmere.exe ended with exit code %d" % code)
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
PY
