#!/usr/bin/env bash
# The configuration is rewritten 50 times a second for 10 seconds, each time with one of two
# mappings picked at random (an editor saving in a loop). The program feeds at every pass, takes
# the file up at most once a second (the reload tick), and ends on the last mapping written.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_bad_ini_rewrite)
printf '[Joystick1]\nX=3000,2,0,0,65535\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 10000\nat 0 set 3002 2 30000\n' >"$dir/scenario.txt"
qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "20 reports of the first mapping" 'len(reports_of(calls, 1)) >= 20'
# 500 writes, each written under another name and renamed into place, as careful editors save:
# the first 150 (three seconds, so loads see it whatever the phase of the reload tick) the other
# mapping, the last one the mapping the run started with. Between them the mapping of each write
# is drawn at random: a strict alternation would lock in phase with the one-second reload tick
# (50 writes a second) and show the same mapping at every load.
python3 - "$dir/Quillmere.ini" <<'PY'
import os, random, sys, time
pick = random.Random(11)
texts = [b"[Joystick1]\r\nX=3002,2,0,0,65535\r\n", b"[Joystick1]\r\nX=3000,2,0,0,65535\r\n"]
start = time.monotonic()
for i in range(500):
    with open(sys.argv[1] + ".new", "wb") as f:
        f.write(texts[0] if i < 150 else texts[1] if i == 499 else pick.choice(texts))
    os.replace(sys.argv[1] + ".new", sys.argv[1])
    time.sleep(max(0.0, start + (i + 1) * 0.02 - time.monotonic()))
print("500 writes in %.1f s" % (time.monotonic() - start))
PY
qm_expect_running "during the rewrites"
# 40 passes are two seconds at least of the program's own time, in which the reload tick came due.
written=$(grep -c "UpdateVJD 1" "$dir/vJoyInterface.journal" || true)
qm_wait "$dir" 60 "40 reports after the last write" "len(reports_of(calls, 1)) >= $written + 40"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
from qm_case import *
updates = [(c[0], c[4]) for c in calls if c[1] == "UpdateVJD" and c[2] == 1]
a = make_report(1, {16: convert_axis(10000, 0, 65535)})
b = make_report(1, {16: convert_axis(30000, 0, 65535)})
ok = True
strange = [r for _, r in updates[1:] if r not in (a, b)]
if strange:
    ok = False; print("%d reports of neither mapping, first %s" % (len(strange), strange[0].hex()[:96]))
# Each change of state needs a load; loads come from the reload tick, once a second.
states = distinct([r for _, r in updates[1:]])
span = (updates[-1][0] - updates[0][0]) / 1000.0
print("%d reports over %.1f s, %d changes of mapping, states: %s" % (
    len(updates), span, len(states) - 1, "".join("a" if r == a else "b" for r in states)))
if b not in states:
    ok = False; print("the rewritten mapping never took effect")
if len(states) - 1 > span + 2:
    ok = False; print("more changes of mapping than reload ticks")
if updates[-1][1] != a:
    ok = False; print("the last report does not carry the last mapping written")
gap = max(y[0] - x[0] for x, y in zip(updates, updates[1:]))
# Two loads are a reload period apart at least; the report that shows a load comes at the next
# pass, so two changes of mapping lie at least a period less the longest gap between passes apart.
changes = [t for (_, p), (t, r) in zip(updates[1:], updates[2:]) if r != p]
closest = min((b - a for a, b in zip(changes, changes[1:])), default=None)
print("longest gap between reports: %d ms, closest changes of mapping %s ms apart" % (gap, closest))
if closest is not None and closest < 1000 - gap:
    ok = False; print("two changes of mapping %d ms apart: loads came faster than the reload tick" % closest)
missed = unfed_passes(calls, [1])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
sys.exit(0 if ok else 1)
PY
qm_finish
