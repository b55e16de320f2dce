#!/usr/bin/env bash
# Floats and doubles from the stand-in simulator reach the driver as the conversion rules give
# them: axes over real ranges and past their ends (an infinity too), hats from degrees (-90 to
# 27000; 0.015 to 2 from a double but 1 from a float, which holds 0.0149999...; a NaN centred).
# Then the configuration is rewritten while the program runs, Y's size going from 2 to F8 over
# the same offset: from the first exchange that reads 8 bytes there, Y is the double scaled,
# where before it was the double's two low bytes taken as an integer.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_real_sources)
# The two files differ in Y's line alone; each test of them below reads Y's form from the
# host's record (0BF0:2 or 0BF0:8), not from when the file was written.
write_ini() {  # write_ini Y_VALUE
    cat <<INI
[Joystick1]
X=0BC0,F8,0,-1.0,1.0
Y=$1
Z=0BC8,F4
POV1=0BD0,F8
POV2=0BD8,F4
POV3=0BE0,F8
POV4=0BE8,F4
INI
}
write_ini 0BF0,2,0,0,65535 >"$dir/Quillmere.ini"
cat >"$dir/scenario.txt" <<'SCENARIO'
# Held for the whole run.
at 0    setf 0BD0 8 -90
at 0    setf 0BE0 8 0.015
at 0    setf 0BE8 4 0.015
# Phase A from the first request, B from 2 s, C from 4 s. Y's ramp lasts 20 s: the new
# configuration must reach the program while it still moves (the two readings of Y differ only
# there), however slowly a loaded machine brings its first reports and its reload tick.
at 0    setf 0BC0 8 -0.5
at 0    setf 0BC8 4 0.75
at 0    setf 0BD8 4 nan
at 0    setf 0BF0 8 0.1
at 2000 setf 0BC0 8 0.25
at 2000 setf 0BC8 4 -3.5
at 2000 setf 0BD8 4 -0.006
at 2000 rampf 0BF0 8 0 1 20000
at 4000 setf 0BC0 8 inf
at 4000 setf 0BC8 4 1e30
at 4000 setf 0BD8 4 450.5
SCENARIO

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "10 reports of the first configuration" 'len(reports_of(calls, 1)) >= 10'
# Every exchange recorded up to here read the first configuration: the file is not yet written.
grep -c . "$dir/exchanges.txt" >"$dir/exchanges_at_write"
write_ini 0BF0,F8,0,1.0,0 | qm_write_file "$dir/Quillmere.ini"
qm_wait "$dir" 60 "the new Y read past the end of the ramp" \
    'sum(1 for t, w in record if "0BF0:8" in w) >= 5 and any(t >= 22200 for t, w in record)'
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0

qm_python "$dir" <<'PY'
import struct, sys, os
from qm import *
d = sys.argv[1]
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
record = read_record(os.path.join(d, "exchanges.txt"))
at_write = int(open(os.path.join(d, "exchanges_at_write")).read())
ok = True

def double_at(t):  # what 0BF0 holds at t ms of the host's clock: 0.1, then the ramp from 2 s
    if t < 2000:
        return 0.1
    into = t - 2000
    return 1.0 if into >= 20000 else 0.0 + (1.0 - 0.0) * into / 20000

def phase(t):
    return 0 if t < 2000 else 1 if t < 4000 else 2

X = [-0.5, 0.25, float("inf")]
Z = [as_float(v) for v in (0.75, -3.5, 1e30)]
POV2 = [as_float(v) for v in (float("nan"), -0.006, 450.5)]

def expected_at(t, y_is_double):
    y = double_at(t)
    if y_is_double:
        y_field = convert_real_axis(y, 1.0, 0.0)
    else:
        low_two = int.from_bytes(struct.pack("<d", y)[:2], "little")
        y_field = convert_axis(low_two, 0, 65535)
    p = phase(t)
    return make_report(1, {16: convert_real_axis(X[p], -1.0, 1.0), 20: y_field,
                           24: convert_real_axis(Z[p], 0.0, 1.0),
                           80: real_hat(-90.0), 84: real_hat(POV2[p]),
                           88: real_hat(0.015), 92: real_hat(as_float(0.015))})

# Before anything is read: the initial values (0 on each axis's range), every hat centred.
initial = make_report(1, {16: convert_real_axis(0.0, -1.0, 1.0), 20: convert_axis(0, 0, 65535),
                          24: convert_real_axis(0.0, 0.0, 1.0),
                          80: 0xFFFF, 84: 0xFFFF, 88: 0xFFFF, 92: 0xFFFF})

# Which configuration each exchange read, from the host's record of its requests.
old = ["0BC0:8", "0BF0:2", "0BC8:4", "0BD0:8", "0BD8:4", "0BE0:8", "0BE8:4"]
new = [w.replace("0BF0:2", "0BF0:8") for w in old]
forms = []
for k, (t, words) in enumerate(record):
    if words not in (old, new):
        ok = False; print("exchange %d at %d ms read %s, expected %s or %s" % (k, t, words, old, new))
    forms.append(words == new)
first_new = forms.index(True) if True in forms else len(forms)
print("%d exchanges, %d before the write, the first of the new configuration is exchange %d (at %d ms)"
      % (len(record), at_write, first_new, record[first_new][0] if first_new < len(record) else -1))
if first_new < at_write:
    ok = False; print("exchange %d read Y as F8 before the file was written (exchange %d)" % (first_new, at_write))
if not all(forms[first_new:]):
    ok = False; print("the old configuration came back after exchange %d" % first_new)
# The test can tell the two: some exchange after the change gives Y otherwise under the old rule.
if not any(expected_at(t, True) != expected_at(t, False) for t, _ in record[first_new:]):
    ok = False; print("no exchange after the change where the two configurations differ")

# Report k of the device carries what exchange k read.
reports = reports_of(calls, 1)
want = [initial] + [expected_at(t, f) for (t, _), f in zip(record[1:], forms[1:])]
if len(reports) != len(want):
    ok = False; print("%d reports against %d exchanges" % (len(reports), len(record)))
wrong = [k for k, (got, exp) in enumerate(zip(reports, want)) if got != exp]
names = dict((offset, label) for label, offset in AXES + HATS)
for k in wrong[:3]:
    ok = False
    fields = ["%s got %d expected %d" % (names.get(o, "byte %d" % o), field(reports[k], o), field(want[k], o))
              for o in range(0, 108, 4) if field(reports[k], o) != field(want[k], o)]
    print("report %d (exchange at %d ms, Y as %s): %s\n  got      %s\n  expected %s"
          % (k, record[k][0], "F8" if forms[k] else "2", "; ".join(fields), reports[k].hex(), want[k].hex()))
# The brief's own figures, as a check on the model above: every report after the first has hat 1
# at 27000 (-90 degrees) and hat 3 at 2 (0.015 degrees of a double).
for label, offset, value in (("POV1", 80, 27000), ("POV3", 88, 2), ("POV4", 92, 1)):
    seen = sorted({field(r, offset) for r in reports[1:]})
    if seen != [value]:
        ok = False; print("%s after the first report: got %s, expected [%d]" % (label, seen, value))

texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
got = [t for t in texts if t.startswith("Joy 1:")]
lines = expected_change_lines(1, distinct(want), False)
if got != lines:
    ok = False; print("change lines:\n  got      %s\n  expected %s" % (got, lines))
print("change lines: %d, among them:" % len(got))
for t in got[:12]:
    print("   ", t)
sys.exit(0 if ok else 1)
PY
qm_expect_no_boxes "$dir"
qm_finish
