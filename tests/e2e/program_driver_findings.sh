#!/usr/bin/env bash
# What the driver says beyond feeding, under Wine with the stand-in driver. Device 1 lacks the Z
# axis, buttons 41 on and its third continuous hat, all three configured; device 2 is held by
# another running process (the stand-in simulator, named by its Windows process id); the library
# and the driver differ in version. With a current library each finding is logged once, though
# Wine reloads the configuration every second; a reload that changes device 1's keys checks it
# again. With a library of an older driver (the stand-in built without the inquiries) the same
# run logs what it always logged, and nothing else.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

ini='[Joystick1]
X=3000,2,0,0,65535
Z=3002,2,0,0,65535
Btns2=3004,4
POV3=3008,4
[Joystick2]
Y=3000,2,0,0,65535
'

# lay_out DIR LIBRARY: the case's folder with LIBRARY as its vJoyInterface.dll; starts the host,
# then writes the driver's settings with the host's Windows process id as device 2's owner.
lay_out() {
    local dir=$1 pid
    cp "$2" "$dir/vJoyInterface.dll"
    printf '%s' "$ini" >"$dir/Quillmere.ini"
    printf 'at 0 set 3000 2 4660\n' >"$dir/scenario.txt"
    qm_start_host "$dir" --scenario scenario.txt
    pid=$(cd "$dir" && wine wintest.exe find-pid simhost.exe | tr -d '\r') || qm_fail "no process simhost.exe"
    echo "$pid" >"$dir/host.pid"
    printf 'axes 1 0x30 0x31\nbuttons 1 40\nhats 1 2 4\nstatus 2 2\nowner 2 %s\nversions 0x0216 0x0219\n' "$pid" \
        >"$dir/vJoyInterface.settings"
}

# run_case DIR: runs the program until device 2 was found owned at 60 passes (three seconds:
# reloads among them), lets device 2 go free, waits until it is taken, and closes the program.
run_case() {
    local dir=$1
    qm_watch_boxes "$dir" 120
    qm_start_program "$dir"
    qm_wait "$dir" 90 "60 passes that found device 2 owned" \
        'sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2) >= 60'
}

finish_case() {
    local dir=$1
    sed 's/^status 2 2$/status 2 1/' "$dir/vJoyInterface.settings" | qm_write_file "$dir/vJoyInterface.settings"
    qm_wait "$dir" 60 "device 2 taken once free" '"vJoy device 2 is free" in texts'
    qm_stop_program "$dir"
    qm_expect_eq "exit code" "$QM_EXIT" 0
    qm_stop_host "$dir"
    qm_expect_no_boxes "$dir"
    # The box watcher ends with the prefix's processes: the next case starts from none.
    qm_end_started
    qm_wine_reset
}

# --- a current library
current=$(qm_program_case program_driver_findings)
lay_out "$current" "$QM_BIN/vJoyInterface.dll"
# quillmere-check beside the same library and settings, while the owner runs, in a folder of its
# own (the stand-in journals beside itself): it says what the program will log, and the owner. It
# runs before the program: the driver's holding is the machine's, so once this case's program
# feeds device 1, a checker in another folder finds it held by that program
# (wine.check_while_feeding).
check="$current/check"
mkdir -p "$check"
cp "$QM_BIN/quillmere-check.exe" "$current/vJoyInterface.dll" "$current/vJoyInterface.settings" \
    "$current/Quillmere.ini" "$check/"
rc=0
(cd "$check" && wine quillmere-check.exe >report.txt 2>report.stderr) || rc=$?
qm_expect_eq "the checker's exit code with the driver's findings" "$rc" 1
rc=0
(cd "$check" && wine quillmere-check.exe --json >report.json 2>>report.stderr) || rc=$?
qm_expect_eq "the checker's exit code with the driver's findings, JSON" "$rc" 1
run_case "$current"
# Device 1 gains a T axis it lacks: checked again at the load that reads it.
printf '%s' "$ini" | sed 's/^Z=3002,2,0,0,65535$/&\nT=3006,2,0,0,65535/' | qm_write_file "$current/Quillmere.ini"
qm_wait "$current" 60 "device 1 checked again" '"vJoy device 1 lacks axis T (dial); it has X Y" in texts'
finish_case "$current"

qm_python "$current" <<'PY'
import sys, os
from qm import *
d = sys.argv[1]
pid = open(os.path.join(d, "host.pid")).read().strip()
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
messages = [t for t in texts if not t.startswith("Joy ")]
version = "vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed with the driver"
z = "vJoy device 1 lacks axis Z; it has X Y"
t_axis = "vJoy device 1 lacks axis T (dial); it has X Y"
buttons = "vJoy device 1 lacks buttons 41 to 64 of those Btns2 feeds (33 to 64); it has 40 buttons"
hat = ("vJoy device 1 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats but 4 4-way hats "
       "(POVswitch=Yes feeds them)")
owned = "vJoy device 2 is already owned by another feeder"
owner = "vJoy device 2 is held by process %s (simhost.exe)" % pid
ok = True
first = [version, "vJoy device 1 is free", z, buttons, hat, owned, owner]
if messages[:7] != first:
    ok = False; print("the run's first messages:\n  got      %s\n  expected %s" % (messages[:7], first))
# Once each while nothing changed; the check after the reload says all of device 1's again.
counts = {version: 1, owner: 1, z: 2, buttons: 2, hat: 2, t_axis: 1}
for line, n in counts.items():
    if messages.count(line) != n:
        ok = False; print("%r logged %d times, expected %d" % (line, messages.count(line), n))
owned_passes = sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 2 and c[3] == 2)
if messages.count(owned) != owned_passes:
    ok = False; print("owned lines %d, passes that found device 2 owned %d" % (messages.count(owned), owned_passes))
# The driver asked about device 1 twice (taken, then the reload that changed it), device 2 once
# (taken at last); about the owner at every pass that found device 2 owned; the versions once.
asked = lambda f, device: sum(1 for c in calls if c[1] == f and c[2] == device)
for f, device, n in (("GetVJDButtonNumber", 1, 2), ("GetVJDAxisExist", 1, 16), ("GetVJDButtonNumber", 2, 1),
                     ("GetOwnerPid", 2, owned_passes), ("DriverMatch", None, 1)):
    if asked(f, device) != n:
        ok = False; print("%s for device %s: %d calls, expected %d" % (f, device, asked(f, device), n))
usages = [c[4][0] for c in calls if c[1] == "GetVJDAxisExist" and c[2] == 1][:8]
if usages != ["0x30", "0x31", "0x32", "0x35", "0x33", "0x34", "0x36", "0x37"]:
    ok = False; print("axes asked by usage:", usages)

# The checker's driver section: the program's own lines, and the owner by name.
import json
report = open(os.path.join(d, "check", "report.txt"), "rb").read().decode("ascii").replace("\r\n", "\n")
section = report[report.index("\nDriver\n") + 8:]
section = section[:section.index("\n\n") + 1]
want = ("  " + version + "\n"
        "  device 1: free; axes X Y, 40 buttons, 2 continuous hats, 4 4-way hats\n"
        "    " + z + "\n    " + buttons + "\n    " + hat + "\n"
        "  device 2: held by process %s (simhost.exe): Quillmere cannot feed it while that program holds it\n"
        "    axes X Y Z R U V S T, 128 buttons, 4 continuous hats, 4 4-way hats\n" % pid)
if section != want:
    ok = False; print("the checker's driver section:\n%s\nexpected:\n%s" % (section, want))
driver = json.load(open(os.path.join(d, "check", "report.json")))["driver"]
findings = [f for device in driver["devices"] for f in device["findings"]]
owner = driver["devices"][1]["owner"]
if findings != [z, buttons, hat] or owner != {"pid": int(pid), "name": "simhost.exe"} or driver["versions"]["match"]:
    ok = False; print("the checker's JSON driver member:", driver)
sys.exit(0 if ok else 1)
PY

# --- a library of an older driver: the same run, the log as it always was
older=$(qm_program_case program_driver_findings_older)
lay_out "$older" "$QM_BIN/older-driver/vJoyInterface.dll"
run_case "$older"
finish_case "$older"

qm_python "$older" <<'PY'
import sys, os
from qm import *
d = sys.argv[1]
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
ok = True
six = {"vJoyEnabled", "GetVJDStatus", "AcquireVJD", "RelinquishVJD", "ResetVJD", "UpdateVJD"}
if {c[1] for c in calls} - six:
    ok = False; print("calls beyond the six:", sorted({c[1] for c in calls} - six))
today = {"vJoy device 1 is free", "vJoy device 2 is already owned by another feeder", "vJoy device 2 is free"}
other = [t for t in texts if not t.startswith("Joy ") and t not in today]
if other:
    ok = False; print("messages a library without the inquiries never gave:", other[:5])
for device in (1, 2):
    want = expected_change_lines(device, reports_of(calls, device), False)
    got = [t for t in texts if t.startswith("Joy %d:" % device)]
    if got != want:
        ok = False; print("device %d change lines:\n  got      %s\n  expected %s" % (device, got[:12], want[:12]))
sys.exit(0 if ok else 1)
PY
qm_finish
