#!/usr/bin/env bash
# The log cannot be created. The tests run as root under Wine, where a read-only folder does not
# stop a write, so the log's path is made a folder instead: creating the file fails the same way.
# No log, no box, no crash; the devices are fed and the program closes with exit code 0.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_readonly_folder)
mkdir "$dir/Quillmere.log"
printf '[Joystick1]\nX=3000,2,0,0,65535\nBtns1=3010,4\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 10000\nat 0 set 3010 4 0x55\nat 3000 set 3000 2 50000\n' >"$dir/scenario.txt"
qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "a second of the second state" 'any(t >= 4000 for t, _ in record)'
qm_expect_running "without its log"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"
[ -d "$dir/Quillmere.log" ] || qm_fail "the log's folder was replaced"
qm_expect_eq "files written into the log's folder" "$(ls -A "$dir/Quillmere.log")" ""

qm_python "$dir" <<'PY'
from qm_case import *
reports = reports_of(calls, 1)
ok = True
want = [make_report(1, {16: convert_axis(10000, 0, 65535), 76: 0x55}),
        make_report(1, {16: convert_axis(50000, 0, 65535), 76: 0x55})]
for complaint in reports_against_record(reports, read_record(os.path.join(d, "exchanges.txt")),
                                        lambda t: want[t >= 3000]):
    ok = False; print(complaint)
if want[1] not in reports:
    ok = False; print("the second state never reached the driver")
missed = unfed_passes(calls, [1])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
if [c[2] for c in calls if c[1] == "RelinquishVJD"] != [1, 1]:
    ok = False; print("device 1 not relinquished twice at the close")
sys.exit(0 if ok else 1)
PY
qm_finish
