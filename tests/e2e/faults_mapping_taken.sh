#!/usr/bin/env bash
# Another process holds a mapping of the link's name before the program starts (simlink_squatter
# makes it under the program's process id while the program is still suspended). The opening
# gives up after its bounded rounds with "Error 183 reported: Can't create file mapping", tries
# again on later poll ticks, keeps running and feeding; once the name is let go the link opens
# and the simulator's values arrive.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_mapping_taken)
cp "$QM_BIN/simlink_squatter.exe" "$dir/"
printf '[Joystick1]\nX=3000,2,0,0,65535\nBtns1=3010,4\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 20000\nat 0 set 3010 4 0xC3\n' >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 120
(cd "$dir" && exec wine simlink_squatter.exe Quillmere.exe 5000 >squatter.out 2>&1) &
QM_PROGRAM_PID=$!  # the squatter ends with the program and passes on its exit code
(cd "$dir" && wine wintest.exe wait Quillmere 60) || qm_fail "Quillmere.exe showed no window"
# Only a held name gives this box: it shows the opening failed while the squatter held on.
qm_wait "$dir" 60 "a box while the name was held" 'len(boxes) >= 1'
boxes_while_held=$(wc -l <"$dir/boxes.txt" 2>/dev/null || echo 0)
qm_wait "$dir" 60 "20 reports of the values read once the name was let go" \
    'sum(1 for r in reports_of(calls, 1) if r == make_report(1, {16: convert_axis(20000, 0, 65535), 76: 0xC3})) >= 20'
qm_expect_running "while its link name was taken"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
echo "squatter: $(tr -d '\r' <"$dir/squatter.out" | tr '\n' ';')"
grep -q "^pid [0-9]* holds FsasmLib:IPC:[0-9A-F]*:1" "$dir/squatter.out" || qm_fail "the squatter held no mapping"

boxes_total=$(wc -l <"$dir/boxes.txt" | tr -d ' ')
echo "boxes while the name was held: $boxes_while_held, in all: $boxes_total"
[ "$boxes_while_held" -ge 1 ] || qm_fail "no box while the link name was taken"
bad=$(tr -d '\r' <"$dir/boxes.txt" | grep -v -x 'Error 183 reported: Can.t create file mapping' || true)
[ -z "$bad" ] || qm_fail "unexpected boxes: $bad"
qm_expect_eq "reports logged" "$(grep -c "Error 183 reported: Can't create file mapping" "$dir/Quillmere.log")" "$boxes_total"

qm_python "$dir" <<'PY'
from qm_case import *
updates = [(c[0], c[4]) for c in calls if c[1] == "UpdateVJD" and c[2] == 1]
ok = True
# Fed while the link could not open: built from the value buffers as they stand (all zero).
blank = make_report(1, {16: convert_axis(0, 0, 65535), 80: 0xFFFF, 84: 0xFFFF, 88: 0xFFFF, 92: 0xFFFF})
idle = make_report(1, {16: convert_axis(0, 0, 65535)})
read = make_report(1, {16: convert_axis(20000, 0, 65535), 76: 0xC3})
got = distinct([r for _, r in updates])
if got != [blank, idle, read] and got != [blank, read]:
    ok = False; print("distinct reports:", [r.hex()[:96] for r in got])
n_idle = sum(1 for _, r in updates if r == idle)
n_read = sum(1 for _, r in updates if r == read)
print("reports without the link: %d, with it: %d" % (n_idle, n_read))
if n_read < 20:
    ok = False; print("the link did not serve for long after the name was let go")
sys.exit(0 if ok else 1)
PY
qm_finish
