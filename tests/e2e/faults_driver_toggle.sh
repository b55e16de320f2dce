#!/usr/bin/env bash
# The driver is disabled and enabled again, twice; between the two, device 2 is taken by another
# feeder and given back. The vJoyEnabled message is logged once in the whole run, the devices are
# acquired again each time the driver comes back, device 2's message shows on every pass that
# finds it owned, and device 1 is fed throughout.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_driver_toggle)
printf '[Joystick1]\nX=3000,2,0,0,65535\n[Joystick2]\nY=3002,2,0,0,65535\n' >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 10000\nat 0 set 3002 2 20000\n' >"$dir/scenario.txt"

# settings TEXT WHAT CONDITION: the stand-in driver reads its settings at every vJoyEnabled call;
# the file is replaced whole, then the test waits until the journal after the change shows WHAT
# (CONDITION over `later`, the calls from the change on).
settings() {
    local mark
    mark=$(grep -c . "$dir/vJoyInterface.journal" || true)
    printf "$1" | qm_write_file "$dir/vJoyInterface.settings"
    qm_wait "$dir" 60 "$2" "(lambda later: $3)(calls[$mark:])"
}
off='sum(1 for c in later if c[1] == "vJoyEnabled" and c[3] == 0) >= 6'
both_taken='all(any(c[1] == "AcquireVJD" and c[2] == d and c[3] == 1 for c in later) for d in (1, 2))'

qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "20 reports" 'len(reports_of(calls, 1)) >= 20'
settings 'enabled 0\n' "three passes with the driver off" "$off"
settings 'enabled 1\n' "both devices acquired again" "$both_taken"
settings 'status 2 2\n' "three passes finding device 2 owned" \
    'sum(1 for c in later if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2) >= 3'
settings '' "device 2 acquired again" 'any(c[1] == "AcquireVJD" and c[2] == 2 and c[3] == 1 for c in later)'
settings 'enabled 0\n' "three more passes with the driver off" "$off"
settings '' "both devices acquired once more" "$both_taken"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
from qm_case import *
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
ok = True
# The driver's answers, as runs: on, off, on, off, on.
enabled = [c[3] for c in calls if c[1] == "vJoyEnabled"]
runs = distinct(enabled)
if runs != [1, 0, 1, 0, 1]:
    ok = False; print("vJoyEnabled answers ran", runs)
messages = [t for t in texts if t.startswith("Function vJoyEnabled Failed")]
if messages != ["Function vJoyEnabled Failed - make sure that vJoy is installed and enabled"]:
    ok = False; print("vJoyEnabled messages:", messages)
# The first pass that finds the driver on throughout, after one that found it off, acquires both
# devices. (The stand-in reads its settings at each vJoyEnabled call, so a change can fall between
# the two devices' calls of one pass: that pass is partly off and takes only what it found on.)
bounds = pass_bounds(calls, 2)
answers = [[c[3] for c in calls[b:e] if c[1] == "vJoyEnabled"] for b, e in bounds]
comebacks = [k for k in range(1, len(bounds)) if 0 not in answers[k] and 0 in answers[k - 1]]
print("passes: %d, driver back at %d of them" % (len(bounds), len(comebacks)))
if len(comebacks) != 2:
    ok = False; print("the driver came back %d times, expected twice" % len(comebacks))
for k in comebacks:
    b, e = bounds[k]
    got = sorted(c[2] for c in calls[b:e] if c[1] == "AcquireVJD" and c[3] == 1)
    if got != [1, 2]:
        ok = False; print("in the pass at call %d, where the driver was back, acquired: %s" % (b, got))
# No status query or acquisition while the driver answers 0.
last_enabled = None
for c in calls:
    if c[1] == "vJoyEnabled":
        last_enabled = c[3]
    elif c[1] in ("GetVJDStatus", "AcquireVJD") and last_enabled == 0:
        ok = False; print("driver call while disabled:", c[:4]); break
# Device 2 owned by another feeder: one message per pass that found it so, then acquired again.
owned_passes = [i for i, c in enumerate(calls) if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2]
owned = [t for t in texts if t.startswith("vJoy device 2 is already owned by another feeder")]
print("passes finding device 2 owned: %d, messages: %d" % (len(owned_passes), len(owned)))
if len(owned) != len(owned_passes) or len(owned) < 3:
    ok = False; print("owned messages do not match the passes")
if owned_passes and not any(c[1] == "AcquireVJD" and c[2] == 2 and c[3] == 1 for c in calls[owned_passes[-1]:]):
    ok = False; print("device 2 not acquired again after it was given back")
# Both devices fed at every pass, whatever the driver said.
missed = unfed_passes(calls, [1, 2])
if missed:
    ok = False; print("%d passes fed no report, the first at %d" % (len(missed), missed[0]))
want1 = make_report(1, {16: convert_axis(10000, 0, 65535)})
want2 = make_report(2, {20: convert_axis(20000, 0, 65535)})
if distinct(reports_of(calls, 1))[1:] != [want1] or distinct(reports_of(calls, 2))[1:] != [want2]:
    ok = False; print("reports changed although the values did not")
sys.exit(0 if ok else 1)
PY
qm_finish
