#!/usr/bin/env bash
# The configuration is rewritten while the program runs: the new mapping is live within a reload
# tick or two, without a restart. Meanwhile device 2 is owned by another feeder: its message comes on
# every poll tick while device 1 is fed; once the other feeder lets go, device 2 is taken.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_reload_and_owned)
printf '[Joystick1]\nX=3000,2,0,0,65535\n[Joystick2]\nY=3000,2,0,0,65535\n' >"$dir/Quillmere.ini"
printf 'status 2 2\n' >"$dir/vJoyInterface.settings"
printf 'at 0 set 3000 2 0\nat 0 set 3100 2 65535\n' >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "20 reports and 3 passes that found device 2 owned" \
    'len(reports_of(calls, 1)) >= 20 and sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2) >= 3'
# The same device now reads another offset; the file is replaced whole, as editors save.
journal_at_write=$(grep -c . "$dir/vJoyInterface.journal")
echo "$journal_at_write" >"$dir/journal_at_write"
printf '[Joystick1]\nX=3100,2,0,0,65535\n[Joystick2]\nY=3000,2,0,0,65535\n' | qm_write_file "$dir/Quillmere.ini"
qm_wait "$dir" 60 "5 reports of the new mapping" 'sum(1 for r in reports_of(calls, 1) if field(r, 16) == 1) >= 5'
printf 'status 2 1\n' | qm_write_file "$dir/vJoyInterface.settings"
qm_wait "$dir" 60 "device 2 taken once free" \
    'any(c[1] == "AcquireVJD" and c[2] == 2 and c[3] == 1 for c in calls) and "vJoy device 2 is free" in texts'
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0

qm_python "$dir" <<'PY'
from qm_case import *
ok = True
# X of device 1: raw 0 gives 32768 (range 0..65535, first end lower); raw 65535 gives 1.
xs = [field(r, 16) for r in reports_of(calls, 1)]
if distinct(xs)[-2:] != [32768, 1] and distinct(xs)[-3:-1] != [32768, 1]:
    ok = False; print("device 1 X values:", distinct(xs))
# The new mapping must show within two reload ticks of the write (the tick after the write may
# have been reading the file already), and the next pass: the run's own longest gap between passes
# stands for that on a busy machine.
updates = [c for c in calls if c[1] == "UpdateVJD" and c[2] == 1]
at_write = int(open(os.path.join(d, "journal_at_write")).read())
written = calls[at_write - 1][0]
first_new = next(i for i, c in enumerate(updates) if field(c[4], 16) == 1)
delay = updates[first_new][0] - written
pass_gap = max(b[0] - a[0] for a, b in zip(updates, updates[1:]))
print("the new mapping showed %d ms after the write; longest gap between passes %d ms" % (delay, pass_gap))
if not 0 < delay <= 2000 + 2 * pass_gap:
    ok = False; print("the new mapping showed %d ms after the write" % delay)
# Reports after the first new one must all carry the new mapping.
if any(field(c[4], 16) != 1 for c in updates[first_new:]):
    ok = False; print("the old mapping came back")
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
owned = [t for t in texts if t == "vJoy device 2 is already owned by another feeder\nCannot continue"
         or t.startswith("vJoy device 2 is already owned by another feeder")]
polls_before_release = sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2)
if len(owned) != polls_before_release or len(owned) < 3:
    ok = False; print("owned messages %d, passes that saw the device owned %d" % (len(owned), polls_before_release))
if texts.count("vJoy device 2 is free") != 1:
    ok = False; print("device 2 should be taken once freed:", [t for t in texts if "device 2" in t][-3:])
if not any(c[1] == "AcquireVJD" and c[2] == 2 and c[3] == 1 for c in calls):
    ok = False; print("device 2 never acquired after the release")
missed = unfed_passes(calls, [1, 2])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
sys.exit(0 if ok else 1)
PY
qm_finish
