#!/usr/bin/env bash
# The host hands back damaged blocks, each kind of damage for a stretch of the run: a record of
# kind 3, a count far past the view, a destination that names no entry. The program keeps running
# and feeding, shows no box, and every report carries for each control only values the scenario
# gave that offset, never going back to an older state once a newer one was seen; when the host
# is sound again the newest values arrive.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_damaged_blocks)
cat >"$dir/Quillmere.ini" <<'INI'
[Joystick1]
X=3000,2,0,0,65535
Btns1=3010,4
Btns2=3020,4
Btns3=3030,4
INI
# State k (0..4) gives X = 1000 * (k + 1) and button groups 0x11k1, 0x22k2, 0x33k3, so that any
# value in a report names the state it came from. State 0 holds for 4 s, room for Wine to start
# the program; then each damage mode holds for 1.5 s.
{
    for k in 0 1 2 3 4; do
        t=$((k > 0 ? 2500 + k * 1500 : 0))
        printf 'at %d set 3000 2 %d\n' "$t" $((1000 * (k + 1)))
        printf 'at %d set 3010 4 0x11%d1\nat %d set 3020 4 0x22%d2\nat %d set 3030 4 0x33%d3\n' \
            "$t" "$k" "$t" "$k" "$t" "$k"
    done
    printf 'at 4000 mode damage-kind\nat 5500 mode damage-count\nat 7000 mode damage-ref\nat 8500 mode normal\n'
} >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt
qm_watch_boxes "$dir" 30
qm_start_program "$dir"
sleep 9
qm_expect_running "while the host sent damaged blocks"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
import sys, os
from qm import *
d = sys.argv[1]
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
reports = reports_of(calls, 1)
ok = True
# Field -> {value: state}; the first report shows initial values only (zero buttons, X of raw 0).
states = {16: {}, 76: {}, 96: {}, 100: {}}
for k in range(5):
    states[16][convert_axis(1000 * (k + 1), 0, 65535)] = k
    states[76][0x1101 | (k << 4)] = k
    states[96][0x2202 | (k << 4)] = k
    states[100][0x3303 | (k << 4)] = k
initial = {16: convert_axis(0, 0, 65535), 76: 0, 96: 0, 100: 0}
# Under Wine every reload tick loads the file again (the archive attribute never clears), and a
# load clears the value buffers: a value the damaged record never delivers reads 0 after the
# next reload. So 0 is allowed in the buttons, but never a value the damaged record carried.
# The host damages the last read request of each block, Btns3 (offset 100 of the report): it
# must never show the states set while the damage lasted (1 to 3).
for offset, known in states.items():
    seen, last = [], -1
    for i, r in enumerate(reports):
        v = field(r, offset)
        if v == initial[offset] and (i == 0 or offset != 16):
            continue
        if v not in known:
            ok = False; print("field %d of report %d holds 0x%X, which the scenario never gave" % (offset, i, v)); break
        if known[v] < last:
            ok = False; print("field %d went back from state %d to %d at report %d" % (offset, last, known[v], i)); break
        last = known[v]
        seen.append(known[v])
    print("field %d states seen: %s" % (offset, distinct(seen)))
    if not seen or seen[-1] != 4 or seen[0] != 0:
        ok = False; print("field %d must start at state 0 and end at state 4" % offset)
    if offset != 100 and distinct(seen) != [0, 1, 2, 3, 4]:
        ok = False; print("field %d, read whole in every block, missed a state" % offset)
    if offset == 100 and set(seen) - {0, 4}:
        ok = False; print("the damaged record's data reached the report: states", distinct(seen))
# Fed throughout: about 20 reports a second over 9 s, damage or not.
if len(reports) < 100:
    ok = False; print("only %d reports for device 1" % len(reports))
# The host did see the damaged stretches: exchanges carried out all the way through.
ex = [l.split() for l in open(os.path.join(d, "exchanges.txt")) if l.strip()]
late = [w for w in ex if int(w[0]) > 8600]
if not late or any(len(w) < 2 or ":" not in w[1] for w in late[-3:]):
    ok = False; print("the host's last exchanges:", late[-3:])
log = open(os.path.join(d, "Quillmere.log"), "rb").read()
if log.count(b"Log file closed") != 1:
    ok = False; print("closing banners:", log.count(b"Log file closed"))
sys.exit(0 if ok else 1)
PY
qm_finish
