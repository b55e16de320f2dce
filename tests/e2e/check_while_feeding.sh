#!/usr/bin/env bash
# quillmere-check run by hand while Quillmere feeds. The driver keeps one owner per device for the
# whole machine, so to the checker's process the program's devices are held by another process:
# by the Quillmere.exe beside the file checked, they are "fed by the running Quillmere", listed
# with what they have and compared as free ones, and no finding (exit code 0, text and JSON). A
# checker beside a copy of the file in another folder reads another program's file: there the
# same devices are held by a program like any other (exit code 1). Once the program has ended,
# the devices are free again.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case check_while_feeding)
cp "$QM_BIN/quillmere-check.exe" "$dir/"
printf '[Joystick1]\r\nX=3000,2,0,0,65535\r\nPOV1=3004,4\r\n[Joystick2]\r\nY=3002,2,0,0,65535\r\nBtns1=3008,1\r\n' \
    >"$dir/Quillmere.ini"
# Device 2 has less than device 1, and still all its keys need.
printf 'axes 2 0x30 0x31\nbuttons 2 8\nhats 2 0 1\n' >"$dir/vJoyInterface.settings"
printf 'at 0 set 3000 2 4660\n' >"$dir/scenario.txt"
other="$dir/other"
mkdir -p "$other"
cp "$QM_BIN/quillmere-check.exe" "$QM_BIN/vJoyInterface.dll" "$dir/vJoyInterface.settings" "$dir/Quillmere.ini" \
    "$other/"

# check FOLDER NAME: the checker in FOLDER on the Quillmere.ini beside it, as text and as JSON;
# the exit codes go to NAME.rc.
check() {
    local rc=0 rc_json=0
    (cd "$1" && wine quillmere-check.exe >"$2.txt" 2>"$2.stderr") || rc=$?
    (cd "$1" && wine quillmere-check.exe --json >"$2.json" 2>>"$2.stderr") || rc_json=$?
    echo "$rc $rc_json" >"$1/$2.rc"
}

qm_start_host "$dir" --scenario scenario.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "both devices fed" 'len(reports_of(calls, 1)) >= 5 and len(reports_of(calls, 2)) >= 5'
pid=$(cd "$dir" && wine wintest.exe find-pid Quillmere.exe | tr -d '\r') || qm_fail "no process Quillmere.exe"
echo "$pid" >"$dir/program.pid"
check "$dir" fed
check "$other" elsewhere
# The program fed on while the checkers asked.
fed=$(grep -c '^[0-9]* UpdateVJD 1 1 ' "$dir/vJoyInterface.journal")
qm_wait "$dir" 60 "feeding to go on" "sum(1 for c in calls if c[1] == 'UpdateVJD' and c[2] == 1 and c[3] == 1) > $fed"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
check "$dir" after
qm_stop_host "$dir"
qm_expect_no_boxes "$dir"

qm_python "$dir" <<'PY'
from qm_case import *
import json
pid = int(open(os.path.join(d, "program.pid")).read())
ok = True
every = "axes X Y Z R U V S T, 128 buttons, 4 continuous hats, 4 4-way hats"
fewer = "axes X Y, 8 buttons, 0 continuous hats, 1 4-way hat"
versions = "  vJoyInterface.dll version 0x0219, the driver 0x0219\n"
fed = "fed by the running Quillmere (process %d); " % pid
held = "held by process %d (Quillmere.exe): Quillmere cannot feed it while that program holds it\n    " % pid
cases = {
    "fed": (d, 0, versions + "  device 1: " + fed + every + "\n  device 2: " + fed + fewer + "\n",
            ["fed by the running Quillmere"] * 2),
    "elsewhere": (os.path.join(d, "other"), 1,
                  versions + "  device 1: " + held + every + "\n  device 2: " + held + fewer + "\n",
                  ["held by another feeder"] * 2),
    "after": (d, 0, versions + "  device 1: free; " + every + "\n  device 2: free; " + fewer + "\n", ["free"] * 2),
}
for name, (folder, code, want, statuses) in cases.items():
    rc = open(os.path.join(folder, name + ".rc")).read().split()
    if rc != [str(code), str(code)]:
        ok = False; print("%s: exit codes %s (text, JSON), expected %d" % (name, rc, code))
    report = open(os.path.join(folder, name + ".txt"), "rb").read().decode("ascii").replace("\r\n", "\n")
    section = report[report.index("\nDriver\n") + 8:]
    section = section[:section.index("\n\n") + 1]
    if section != want:
        ok = False; print("%s: the driver section:\n%s\nexpected:\n%s" % (name, section, want))
    if "  exit code %d\n" % code not in report:
        ok = False; print("%s: the summary's exit code is not %d" % (name, code))
    doc = json.load(open(os.path.join(folder, name + ".json")))
    devices = doc["driver"]["devices"]
    owners = [x["owner"] for x in devices]
    want_owner = None if name == "after" else {"pid": pid, "name": "Quillmere.exe"}
    if [x["status"] for x in devices] != statuses or owners != [want_owner] * 2 or doc["exitCode"] != code:
        ok = False; print("%s: the JSON's devices: %s, exit code %s" % (name, devices, doc["exitCode"]))
    if [x["findings"] for x in devices] != [[], []] or [x["buttons"] for x in devices] != [128, 8]:
        ok = False; print("%s: the JSON's capabilities: %s" % (name, devices))
sys.exit(0 if ok else 1)
PY
qm_finish
