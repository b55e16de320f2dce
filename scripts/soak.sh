#!/usr/bin/env bash
# A long run under Wine with every control of every device moving: 16 devices x 16 controls
# read from ramps of the stand-in simulator, so each cycle logs up to 256 change lines. Every
# 10 s the program's handle count and private memory are sampled; at the end both must have
# stayed flat since the 30 s sample (in a run shorter than a minute, the sample from half-way on),
# and every change the stand-in driver received must have its
# line in the log, in order.
#   scripts/soak.sh [SECONDS]   (default 600)
# QM_BIN names the folder of the built Windows programs (default build/win64/bin, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
handle_slack=${QM_SOAK_HANDLE_SLACK:-4}           # handles the program may gain after 30 s
private_slack=${QM_SOAK_PRIVATE_SLACK:-1048576}   # private bytes it may gain after 30 s
# Start-up settles within 30 s; a short run judges growth from half-way, so it still has two
# samples (every 10 s and one at the end) to set against each other.
settle=$((seconds >= 60 ? 30 : seconds / 2))

source scripts/lib/measure.sh
qm_measure_begin soak

# Every control of every device moving for the whole run (the console-load run uses it too).
python3 "$QM_ROOT/scripts/lib/all-moving.py" "$seconds" soak-scenario

qm_measure_start soak-scenario
pid="" program=""
for _ in $(seq 50); do
    pid=$(wine wintest.exe find-pid Quillmere.exe 2>/dev/null | tr -d '\r') && [ -n "$pid" ] && break
    sleep 0.2
done
program=$(qm_unix_pid Quillmere.exe) || true
[ -n "$pid" ] && [ -n "$program" ] || { echo "soak: Quillmere.exe did not start"; exit 1; }

# Two views of the same process: Windows' own figures from wintest, and the Unix process that Wine
# runs it in (not the launcher's): its anonymous resident memory and open descriptors. Wine may
# answer 0 for another process's figures; the Unix view is then the one that is judged.
sample() {
    local stats rss fds
    stats=$(wine wintest.exe proc-stats "$pid" | tr -d '\r')
    rss=$(awk '/^RssAnon:/ {print $2 * 1024}' "/proc/$program/status" 2>/dev/null || echo 0)
    fds=$(ls "/proc/$program/fd" 2>/dev/null | wc -l)
    echo "$1 $stats unix_anon=${rss:-0} unix_fds=$fds" | tee -a samples
}

echo "== soak: ${seconds}s, 16 devices x 16 controls moving; Windows pid $pid, Unix pid $program"
: >samples
start=$(date +%s)
next=0
while :; do
    now=$(($(date +%s) - start))
    [ "$now" -ge "$seconds" ] && break
    if [ "$now" -ge "$next" ]; then
        sample "$next"
        next=$((next + 10))
    fi
    sleep 0.5
done
sample "$seconds"

# Every control moves within its range all run long: nothing here should raise a warning box.
qm_measure_stop
echo "== Quillmere.exe ended with exit code $QM_MEASURE_CODE"

qm_measure_report "$handle_slack" "$private_slack" "$QM_MEASURE_CODE" "$settle" <<'PY'
import re, sys
from qm import *
handle_slack, private_slack, code, settle = (int(a) for a in sys.argv[1:5])
samples = []
for line in open("samples"):
    m = re.match(r"(\d+) handles=(\d+) private=(\d+) unix_anon=(\d+) unix_fds=(\d+)", line)
    if m:
        samples.append(tuple(int(g) for g in m.groups()))
failures = []
base = [s for s in samples if s[0] >= settle]
windows_seen = any(s[1] or s[2] for s in samples)
if not windows_seen:
    print("Windows figures read 0 throughout (Wine does not report them for another process); "
          "judging the Unix process instead")
handle_at, memory_at = (1, 2) if windows_seen else (4, 3)
handle_name = "handles" if windows_seen else "open descriptors"
memory_name = "private bytes" if windows_seen else "anonymous resident bytes"
if len(base) < 2:
    failures.append("too few samples after %d s (%d) to judge growth" % (settle, len(base)))
else:
    first, last = base[0], base[-1]
    for name, at, slack in ((handle_name, handle_at, handle_slack), (memory_name, memory_at, private_slack)):
        change = last[at] - first[at]
        print("%s: %d at %d s, %d at %d s (change %+d, allowed %d); min %d max %d" % (
            name, first[at], first[0], last[at], last[0], change, slack,
            min(s[at] for s in base), max(s[at] for s in base)))
        if change > slack:
            failures.append("%s grew by %d, allowed %d" % (name, change, slack))

calls = read_journal("vJoyInterface.journal")
texts, bare = log_texts("Quillmere.log")
total_reports = total_lines = 0
for d in range(1, 17):
    reports = reports_of(calls, d)
    expected = expected_change_lines(d, reports, False)
    prefix = "Joy %d: " % d
    actual = [t for t in texts if t.startswith(prefix)]
    total_reports += len(reports)
    total_lines += len(expected)
    if actual != expected:
        at = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e), min(len(actual), len(expected)))
        failures.append("device %d: %d change lines logged, %d expected; first difference at %d: "
                        "actual %r, expected %r" % (d, len(actual), len(expected), at,
                                                    actual[at] if at < len(actual) else None,
                                                    expected[at] if at < len(expected) else None))
    if not reports:
        failures.append("device %d: the driver received no report" % d)
updates = [c[0] for c in calls if c[1] == "UpdateVJD"]
span = (updates[-1] - updates[0]) / 1000.0 if updates else 0
print("driver: %d reports over %.1f s (%.1f a second); change lines expected and logged: %d" % (
    total_reports, span, total_reports / span if span else 0, total_lines))
if code != 0:
    failures.append("Quillmere.exe ended with exit code %d" % code)
for f in failures:
    print("FAIL: " + f)
print("soak: " + ("FAILED" if failures else "passed"))
sys.exit(1 if failures else 0)
PY
