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
# value in a report names the state it came from. Times count from the program's first request:
# state 0 holds for 4 s, then each damage mode for 1.5 s.
{
    for k in 0 1 2 3 4; do
        t=$((k > 0 ? 2500 + k * 1500 : 0))
        printf 'at %d set 3000 2 %d\n' "$t" $((1000 * (k + 1)))
        printf 'at %d set 3010 4 0x11%d1\nat %d set 3020 4 0x22%d2\nat %d set 3030 4 0x33%d3\n' \
            "$t" "$k" "$t" "$k" "$t" "$k"
    done
    printf 'at 4000 mode damage-kind\nat 5500 mode damage-count\nat 7000 mode damage-ref\nat 8500 mode normal\n'
} >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "the host sound again for a second" 'sum(1 for t, _ in record if t > 9500) >= 3'
qm_expect_running "while the host sent damaged blocks"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
from qm_case import *
reports = reports_of(calls, 1)
ok = True
record = read_record(os.path.join(d, "exchanges.txt"))
state_at = lambda t: 0 if t < 4000 else min(4, (t - 2500) // 1500)
values = lambda k: {16: convert_axis(1000 * (k + 1), 0, 65535), 76: 0x1101 | (k << 4),
                    96: 0x2202 | (k << 4), 100: 0x3303 | (k << 4)}
if len(reports) != len(record):
    ok = False; print("%d reports against %d exchanges" % (len(reports), len(record)))
# Report k carries what exchange k read (the first shows the initial values). The host damages
# the last read request of each block, Btns3 (offset 100): every other field holds the state of
# its exchange, damage or not. Btns3 keeps the value it had before the damage, or 0: under Wine
# every reload tick loads the file again, and a load clears the value buffers, which the damaged
# record never refills. It never holds a state set while the damage lasted.
btns3_before = values(0)[100]
for k, (r, (t, _)) in enumerate(zip(reports, record)):
    if k == 0:
        continue
    want, damaged = values(state_at(t)), 4000 <= t < 8500
    for offset in (16, 76, 96) + (() if damaged else (100,)):
        if field(r, offset) != want[offset]:
            ok = False; print("report %d (%d ms): field %d holds 0x%X, expected 0x%X" % (k, t, offset, field(r, offset), want[offset])); break
    if damaged and field(r, 100) not in (btns3_before, 0):
        ok = False; print("report %d (%d ms): the damaged record's data reached the report: 0x%X" % (k, t, field(r, 100)))
    if not damaged:
        btns3_before = want[100]
print("states served: %s" % distinct([state_at(t) for t, _ in record]))
if not any(field(r, 16) == values(4)[16] for r in reports):
    ok = False; print("the newest values never arrived")
missed = unfed_passes(calls, [1])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
# The host did see the damaged stretches: exchanges carried out all the way through.
late = [[str(t)] + w for t, w in record if t > 8600]
if not late or any(len(w) < 2 or ":" not in w[1] for w in late[-3:]):
    ok = False; print("the host's last exchanges:", late[-3:])
log = open(os.path.join(d, "Quillmere.log"), "rb").read()
if log.count(b"Log file closed") != 1:
    ok = False; print("closing banners:", log.count(b"Log file closed"))
sys.exit(0 if ok else 1)
PY
qm_finish
