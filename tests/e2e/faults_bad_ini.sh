#!/usr/bin/env bash
# The configuration file is replaced, while the program runs, by content no editor should make:
# binary junk, then a file of 1 MiB, then lines of 10,000 characters. The program keeps running
# and feeding, shows no box, closes with exit code 0; where the file still holds a readable
# mapping, that mapping takes effect. Each file is put in place whole (written under another
# name and renamed), so the program reads one content or the other, never half of one.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

# Each step: NAME|Python expression for the file's bytes|Python expression for the report it
# gives. The X mapping differs from step to step, so each step's reports show in the journal:
# 3000 (raw 10000) at the start, none in the junk, 3002 (raw 30000) in the large file, 3004
# (raw 40000) in the long lines. An emptied section leaves the device configured: axes and
# buttons 0, continuous hats 0.
steps=(
    "junk|bytes(random.Random(7).getrandbits(8) for _ in range(65536))|make_report(1, {})"
    "one_mib|b'[Joystick1]\r\nX=3002,2,0,0,65535\r\n' + b''.join(b'[Filler%d]\r\nKey%d=%s\r\n' % (i, i, b'v' * 40) for i in range(20000))[:1 << 20]|make_report(1, {16: convert_axis(30000, 0, 65535)})"
    "long_lines|b'[' + b'J' * 10000 + b']\r\nA=' + b'a' * 10000 + b'\r\n[Joystick1]\r\n' + b'K' * 10000 + b'=1\r\nBtns2=' + b'7' * 10000 + b'\r\nX=3004,2,0,0,65535' + b' ' * 10000 + b'\r\n'|make_report(1, {16: convert_axis(40000, 0, 65535)})"
)

dir=$(qm_program_case faults_bad_ini)
printf '[Joystick1]\nX=3000,2,0,0,65535\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 10000\nat 0 set 3002 2 30000\nat 0 set 3004 2 40000\n' >"$dir/scenario.txt"
qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
# Each mapping is held until the driver has had 20 of its reports: about a second of feeding.
fed() { echo "sum(1 for r in reports_of(calls, 1) if r == $1) >= 20"; }
qm_wait "$dir" 60 "20 reports of the first mapping" "$(fed 'make_report(1, {16: convert_axis(10000, 0, 65535)})')"
for step in "${steps[@]}"; do
    IFS='|' read -r name content report <<<"$step"
    python3 -c "import random, sys; sys.stdout.buffer.write($content)" | qm_write_file "$dir/Quillmere.ini"
    echo "$name: $(stat -c %s "$dir/Quillmere.ini") bytes written"
    qm_wait "$dir" 60 "20 reports of the mapping in $name" "$(fed "$report")"
    kill -0 "$QM_PROGRAM_PID" 2>/dev/null || qm_fail "$name: the program ended"
done
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"
qm_expect_eq "closing banners" "$(grep -c 'Log file closed' "$dir/Quillmere.log")" 1

qm_python "$dir" <<'PY'
from qm_case import *
reports = reports_of(calls, 1)
x = lambda raw: make_report(1, {16: convert_axis(raw, 0, 65535)})
expected = [("start", x(10000)), ("junk", make_report(1, {})), ("one_mib", x(30000)), ("long_lines", x(40000))]
ok = True
got = distinct(reports[1:])
if got != [r for _, r in expected]:
    ok = False; print("distinct reports after the first:", [r.hex()[:96] for r in got])
# A load reads all 272 keys on the window thread, so a huge file holds the feed while it loads
# (under Wine the first load of the 1 MiB file took 2.3 s on a quiet machine, later ones about
# 150 ms, a load of the 64 KiB of junk about 600 ms). Whatever it takes, every pass between the
# loads feeds the device.
times = [c[0] for c in calls if c[1] == "UpdateVJD" and c[2] == 1]
print("longest gap between reports: %d ms" % max(b - a for a, b in zip(times, times[1:])))
missed = unfed_passes(calls, [1])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
sys.exit(0 if ok else 1)
PY
qm_finish
