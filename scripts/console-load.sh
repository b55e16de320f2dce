#!/usr/bin/env bash
# The feed's pace under Wine with the console at its busiest: 16 devices x 16 controls read from
# ramps of the stand-in simulator (the soak's load), so every cycle logs 256 change lines, every
# one of them mirrored to the console. From the stand-in driver's journal it prints
#   - cycles a second: device 1's reports a second (the program polls every 50 ms, so 20 at most);
#   - device 1 to 16 in one cycle: the time from device 1's report to device 16's, which is the
#     cycle's logging (15 devices' batches of change lines) and 15 reports to the driver.
# The first seconds (start-up, taking the devices) are left out of both figures.
#   scripts/console-load.sh [SECONDS]   (default 20)
# QM_BIN names the folder of the built Windows programs (default build/win64/bin), so the same
# command measures an older build too.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bin=$(cd "${QM_BIN:-build/win64/bin}" && pwd)
root=$(pwd)
settle=3  # seconds after device 1's first report that the figures leave out

source scripts/lib/wine-run.sh
qm_wine_run_begin console-load "$bin"

# Every control of every device moving for the whole run: the shared load of the soak and this.
python3 "$root/scripts/lib/all-moving.py" "$seconds" load-scenario

qm_start_host "$QM_RUN" --scenario load-scenario >/dev/null
qm_watch_boxes "$QM_RUN" 0
qm_start_program "$QM_RUN" >/dev/null
echo "== console load: ${seconds}s, 16 devices x 16 controls moving; programs from $bin"
sleep "$seconds"
qm_stop_program "$QM_RUN" >/dev/null
code=$QM_EXIT
[ "$code" != timeout ] || code=-1  # still running when given up on; already a failure
qm_stop_host "$QM_RUN" >/dev/null
qm_expect_no_boxes "$QM_RUN"

PYTHONPATH="$root/tests/e2e/lib" python3 - "$settle" "$code" <<'PY'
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
print("cycle period ms: median %d, p90 %d, max %d" % (
    gaps[len(gaps) // 2], gaps[min(len(gaps) - 1, int(0.9 * len(gaps)))], gaps[-1]))
if spans:
    spans.sort()
    print("device 1 to 16 in one cycle ms: median %d, p90 %d, max %d (%d cycles)" % (
        spans[len(spans) // 2], spans[min(len(spans) - 1, int(0.9 * len(spans)))], spans[-1], len(spans)))
else:
    failures.append("no cycle reached device 16")
if code != 0:
    failures.append("Quillmere.exe ended with exit code %d" % code)
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
PY
