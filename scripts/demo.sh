#!/usr/bin/env bash
# The main job on this machine: the stand-in simulator plays a short flight, the real
# Quillmere.exe feeds the stand-in driver from it under Wine, and the log streams to this
# terminal as it grows. At the end the program is closed as a user would close it, a summary of
# what each device received is printed, and nothing is left running.
#   scripts/demo.sh [SECONDS]     (default 15)
#   QM_DEMO_TIMING=N scripts/demo.sh [SECONDS]   the same with [Options] TimingReport=N, whose
#                                                lines the chart draws as its timing panel
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-15}

source scripts/lib/ensure-packages.sh
ensure_packages

source scripts/lib/wine-run.sh
qm_wine_run_begin demo
# The sample configuration, with Y of device 1 fed from a double (examples/demo-flight sweeps it).
# The sample that ships keeps to integer sizes, which every version of the program reads (an older
# one skips an F4 or F8 key); the demo shows the floating kind beside them.
awk '{ print } /^\[Joystick1\]/ { print "; a double from -1.0 to 1.0 drives Y, centred at start"; print "Y=3060,F8,0,-1.0,1.0" }' \
    "$root/examples/Quillmere.ini" >Quillmere.ini
grep -q '^Y=3060,F8,' Quillmere.ini || { echo "no [Joystick1] in examples/Quillmere.ini for the double's axis" >&2; exit 1; }
cp "$root/examples/demo-flight" demo-flight
if [ -n "${QM_DEMO_TIMING:-}" ]; then
    grep -q '^\[Options\]' Quillmere.ini && { echo "the sample already has an [Options] section" >&2; exit 1; }
    printf '[Options]\nTimingReport=%s\n' "$QM_DEMO_TIMING" >>Quillmere.ini
fi

echo "== starting the stand-in simulator with examples/demo-flight"
# The flight counts from the program's first request, so a slow start under load misses none of it.
qm_start_host "$QM_RUN" --scenario demo-flight --from-first-request
# A warning box is answered as a user would, and shown at the end.
qm_watch_boxes "$QM_RUN" 0

echo "== starting Quillmere.exe with examples/Quillmere.ini (and Y from a double) for $seconds seconds; its log:"
qm_start_program "$QM_RUN"
for _ in $(seq 100); do [ -f Quillmere.log ] && break; sleep 0.1; done
tail -n +1 -f Quillmere.log &
QM_RUN_EXTRA_PID=$!
sleep "$seconds"

echo "== closing Quillmere.exe"
qm_stop_program "$QM_RUN"
sleep 0.3
kill "$QM_RUN_EXTRA_PID" 2>/dev/null || true
QM_RUN_EXTRA_PID=""
echo "== Quillmere.exe ended with exit code $QM_EXIT"
qm_stop_host "$QM_RUN"
if [ -s boxes.txt ]; then
    echo "== warning boxes it showed (each answered OK):"
    tr -d '\r' <boxes.txt
fi

PYTHONPATH="$root/tests/e2e/lib" python3 - <<'PY'
from qm import *
calls = read_journal("vJoyInterface.journal")
devices = sorted({c[2] for c in calls if c[1] == "UpdateVJD"})
print("== what the driver received")
for d in devices:
    reports = reports_of(calls, d)
    states = distinct(reports)
    # Every axis a control feeds (no source leaves its field 0), on the log's scale.
    axes = []
    for label, offset in AXES:
        values = [16384 - (field(r, offset) & 0xFFFF) for r in reports if field(r, offset) != 0]
        if values:
            axes.append("%s from %d to %d" % (label, min(values), max(values)))
    buttons = sorted({field(r, 76) for r in reports})
    hats = sorted({field(r, 80) for r in reports})
    print("device %d: %d reports, %d distinct; %s (log scale); buttons 0-31 seen %s; "
          "hat field 1 seen %s" % (d, len(reports), len(states), ", ".join(axes),
                                   ", ".join("x%08X" % b for b in buttons),
                                   ", ".join("0x%04X" % h for h in hats)))
    print("          ResetVJD %d, RelinquishVJD %d" % (
        sum(1 for c in calls if c[1] == "ResetVJD" and c[2] == d),
        sum(1 for c in calls if c[1] == "RelinquishVJD" and c[2] == d)))
PY

# The run's log as a chart: quillmere-plot.exe beside the program reads the Quillmere.log it
# wrote and puts Quillmere.html next to it, a page any browser opens offline.
echo "== the chart of this run"
cp "$QM_BIN/quillmere-plot.exe" .
wine quillmere-plot.exe | tr -d '\r'
[ -s Quillmere.html ] || { echo "no chart was written" >&2; exit 1; }
echo "chart: $QM_RUN/Quillmere.html"
