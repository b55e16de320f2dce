#!/usr/bin/env bash
# Latency under Wine from the stand-in simulator changing a value to the stand-in driver getting
# the report that carries it. The scenario sets a new 32-bit value every 103 ms, and each value
# is its own change time (scenario milliseconds), read into device 1's buttons 0-31, which carry
# the raw bits. simhost prints the tick its scenario counts from and the driver's journal stamps
# every report with GetTickCount, the same clock, so each change's delay is
#   journal tick of the first report holding T  -  (start tick + T).
# The program polls every 50 ms: a change waits up to one period for the next poll, so the
# median should be near half a period and the maximum near one period plus the cycle's own time.
#   scripts/latency.sh [CHANGES] [PERIOD]   (default 600, one every 103 ms: about a minute)
# PERIOD runs the program with [Options] PollPeriod=PERIOD (milliseconds); without it the file
# has no [Options] section and the program polls every 50 ms, its default. The gaps between
# reports are the poll ticks as they actually came.
# QM_BIN names the folder of the built Windows programs (default build/win64/bin, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
changes=${1:-600}
period_option=${2:-}
if [ -n "$period_option" ] && ! [[ "$period_option" =~ ^[0-9]+$ ]]; then
    echo "latency: PERIOD must be a number of milliseconds, not [$period_option]" >&2
    exit 2
fi
period=${period_option:-50}
first_change=5000  # ms: time for the program to start and take its device
# Not a multiple of the poll period: successive changes fall 3 ms further into it each time, so
# the run samples every phase between the host's changes and the program's polls instead of one.
step=103

source scripts/lib/measure.sh
qm_measure_begin latency
printf '[Joystick1]\r\nBtns1=3000,4\r\n' >Quillmere.ini
if [ -n "$period_option" ]; then
    printf '[Options]\r\nPollPeriod=%s\r\n' "$period_option" >>Quillmere.ini
fi
{
    echo "# offset 3000 holds the scenario time of its latest change"
    for ((k = 0; k < changes; k++)); do
        t=$((first_change + k * step))
        echo "at $t set 3000 4 $t"
    done
} >latency-scenario

qm_measure_start latency-scenario
echo "== latency: $changes changes, one every $step ms, poll period $period ms${period_option:+ (PollPeriod=$period_option)}"
sleep "$(( (first_change + changes * step) / 1000 + 2 ))"
qm_measure_stop

qm_measure_report "$changes" "$first_change" "$step" "$QM_MEASURE_CODE" "$period" <<'PY'
import re, sys
from qm import *
changes, first_change, step, code, period = (int(a) for a in sys.argv[1:6])
m = re.search(r"simhost: start tick (\d+)", open("simhost.out", encoding="latin-1").read())
if not m:
    sys.exit("latency: simhost printed no start tick")
start = int(m.group(1)) & 0xFFFFFFFF
arrivals, ticks = {}, []
for ms, function, device, result, report in read_journal("vJoyInterface.journal"):
    if function == "UpdateVJD" and device == 1:
        arrivals.setdefault(field(report, 76), ms)
        ticks.append(ms)
delays, missing = [], []
for k in range(changes):
    t = first_change + k * step
    if t in arrivals:
        delays.append((arrivals[t] - (start + t)) & 0xFFFFFFFF)
    else:
        missing.append(t)
failures = []
# A value lives 103 ms; only a gap of more than that between two polls can skip one. Such a
# skip is the sampling the design accepts, so it is a figure, not a failure.
gaps = sorted(b - a for a, b in zip(ticks, ticks[1:]))
if gaps:
    print("reports to device 1: %d; gap between them ms: median %d, p99 %d, max %d" % (
        len(ticks), percentile(gaps, 0.5), percentile(gaps, 0.99), gaps[-1]))
    print("gap between reports ms: min %d, p1 %d, mean %.2f (poll period %d)" % (
        gaps[0], percentile(gaps, 0.01), sum(gaps) / len(gaps), period))
if missing:
    print("changes superseded before any poll read them: %d (first at %d ms)" % (len(missing), missing[0]))
if not delays:
    sys.exit("latency: no change reached the driver")
delays.sort()
print("changes measured: %d of %d" % (len(delays), changes))
print("latency ms: min %d, median %d, p90 %d, p99 %d, max %d, mean %.1f" % (
    delays[0], percentile(delays, 0.5), percentile(delays, 0.9), percentile(delays, 0.99), delays[-1],
    sum(delays) / len(delays)))
print("poll period %d ms: median is %.2f periods, p99 %.2f, max %.2f" % (
    period, percentile(delays, 0.5) / float(period), percentile(delays, 0.99) / float(period),
    delays[-1] / float(period)))
if code != 0:
    failures.append("Quillmere.exe ended with exit code %d" % code)
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
PY
