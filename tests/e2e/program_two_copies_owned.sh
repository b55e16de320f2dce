#!/usr/bin/env bash
# Two copies of Quillmere from two folders, one device, one stand-in simulator. The driver keeps
# one owner per device for the whole machine: the second copy finds the device held, logs the
# "already owned by another feeder" and "Cannot continue" lines at every pass and once the first
# copy's process (Quillmere.exe), and feeds nothing; when the first copy closes, the second takes
# the device at its next pass. Then the other way round, the owner's process killed as a crash ends
# it, without giving the device back: an owner whose process is gone holds nothing, and the
# waiting copy takes the device at its first pass after the process is gone.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

first=$(qm_program_case program_two_copies_first)
second=$(qm_program_case program_two_copies_second)
for dir in "$first" "$second"; do
    printf '[Joystick1]\r\nX=3000,2,0,0,65535\r\n' >"$dir/Quillmere.ini"
done
printf 'at 0 set 3000 2 4660\n' >"$first/scenario.txt"
qm_start_host "$first" --scenario scenario.txt
qm_watch_boxes "$first" 200

taken='any(c[1] == "AcquireVJD" and c[2] == 1 and c[3] == 1 for c in calls) and len(reports_of(calls, 1)) >= 5'
# waits_for DIR: the copy in DIR has found the device held at three passes and said by whom.
waits_for() {
    qm_wait "$1" 60 "three passes finding device 1 owned, and its owner said" \
        '(sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 1 and c[3] == 2) >= 3 and
          any(t.startswith("vJoy device 1 is held by process ") for t in texts))'
}

# --- the first copy feeds, the second waits; the first closes
qm_start_program "$first"
first_launcher=$QM_PROGRAM_PID
qm_wait "$first" 60 "the first copy feeding" "$taken"
first_pid=$(cd "$first" && wine wintest.exe find-pid Quillmere.exe | tr -d '\r') || qm_fail "no process Quillmere.exe"
echo "$first_pid" >"$second/owner.pid"
qm_start_program "$second"
second_launcher=$QM_PROGRAM_PID
waits_for "$second"
(cd "$first" && wine wintest.exe close Quillmere "$first_pid") || qm_fail "no window of the first copy to close"
QM_PROGRAM_PID=$first_launcher
qm_wait_program
qm_expect_eq "the first copy's exit code" "$QM_EXIT" 0
QM_PROGRAM_PID=$second_launcher
qm_wait "$second" 60 "the second copy feeding once the first closed" "$taken"

# --- the first copy again, now waiting; the second's process is killed
grep -c . "$first/vJoyInterface.journal" >"$first/journal_at_start"
qm_start_program "$first"
first_launcher=$QM_PROGRAM_PID
qm_wait "$first" 60 "the first copy's new run asking" \
    "len(calls) > $(cat "$first/journal_at_start") and any(c[1] == 'vJoyEnabled' for c in calls[$(cat "$first/journal_at_start"):])"
waits_for_again() {
    qm_wait "$first" 60 "the first copy's new run finding device 1 owned, and its owner said" \
        "((lambda later: sum(1 for c in later if c[1] == 'GetVJDStatus' and c[2] == 1 and c[3] == 2) >= 3)(
              calls[$(cat "$first/journal_at_start"):]) and
          sum(1 for t in texts if t.startswith('vJoy device 1 is held by process ')) >= 1)"
}
waits_for_again
# The owner's Windows process id, as the waiting copy names it.
owner=$(grep -o 'vJoy device 1 is held by process [0-9]*' "$first/Quillmere.log" | tail -n 1 | grep -o '[0-9]*$')
unix_pid=$(qm_unix_pid 'program_two_copies_second\Quillmere.exe') || qm_fail "no Unix process of the second copy"
echo "$owner" >"$first/owner.pid"
kill -KILL "$unix_pid"
QM_PROGRAM_PID=$second_launcher
qm_wait_program
QM_PROGRAM_PID=$first_launcher
# Gone for the whole prefix once it can no longer be opened; the passes from then on must find the
# device free.
deadline=$((SECONDS + 30))
while (cd "$first" && wine wintest.exe proc-stats "$owner") >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || { qm_fail "the killed copy's process $owner could still be opened"; break; }
    sleep 0.1
done
grep -c . "$first/vJoyInterface.journal" >"$first/journal_at_kill"
qm_wait "$first" 60 "the first copy feeding once the second was killed" \
    "(lambda later: any(c[1] == 'AcquireVJD' and c[2] == 1 and c[3] == 1 for c in later) and
                    len(reports_of(later, 1)) >= 5)(calls[$(cat "$first/journal_at_kill"):])"
qm_stop_program "$first"
qm_expect_eq "the first copy's exit code at last" "$QM_EXIT" 0
qm_stop_host "$first"
qm_expect_no_boxes "$first"

qm_python "$first" <<'PY'
from qm_case import *
ok = True
second = os.path.join(os.path.dirname(d), "program_two_copies_second")
owned = "vJoy device 1 is already owned by another feeder"


# waiting_run(calls, log_path, owner, label): the run that found device 1 held by |owner| and then
# took it: an owned line followed by "Cannot continue" at every pass that found it held, the
# owner's line once, no report before it took the device, and the device's "is free" line once,
# after every owned line.
def waiting_run(calls, raw, owner, label):
    good = True
    lines = [l.rstrip("\r") for l in raw.split("\n")]
    stamped = [i for i, l in enumerate(lines) if re.match(r"^ *-?\d+: ", l)]
    texts = [re.sub(r"^ *-?\d+: ", "", lines[i]) for i in stamped]
    busy = sum(1 for c in calls if c[1] == "GetVJDStatus" and c[2] == 1 and c[3] == 2)
    owned_at = [i for i in stamped if lines[i].endswith(": " + owned)]
    if len(owned_at) != busy or busy < 3:
        good = False; print("%s: %d owned lines, %d passes that found device 1 owned" % (label, len(owned_at), busy))
    if any(lines[i + 1] != "Cannot continue" for i in owned_at):
        good = False; print("%s: an owned line without 'Cannot continue' after it" % label)
    said = [t for t in texts if t.startswith("vJoy device 1 is held by process ")]
    if said != ["vJoy device 1 is held by process %s (Quillmere.exe)" % owner]:
        good = False; print("%s: the owner's lines %s, expected one naming process %s" % (label, said, owner))
    free = [k for k, t in enumerate(texts) if t == "vJoy device 1 is free"]
    last_owned = max([k for k, t in enumerate(texts) if t == owned], default=-1)
    if len(free) != 1 or free[0] < last_owned:
        good = False; print("%s: 'is free' lines at %s, the last owned line at %d" % (label, free, last_owned))
    acquired = next(k for k, c in enumerate(calls) if c[1] == "AcquireVJD" and c[2] == 1 and c[3] == 1)
    if any(c[1] in ("UpdateVJD", "ResetVJD") for c in calls[:acquired]):
        good = False; print("%s: fed the device before it held it" % label)
    return good


# The first close: the second copy waited for the first run of the first copy.
first_at_start = int(open(os.path.join(d, "journal_at_start")).read())
first_run = calls[:first_at_start]
second_calls = read_journal(os.path.join(second, "vJoyInterface.journal"))
second_raw = open(os.path.join(second, "Quillmere.log"), "rb").read().decode("latin-1")
ok &= waiting_run(second_calls, second_raw, open(os.path.join(second, "owner.pid")).read().strip(), "the second copy")
# Its next pass after the first copy gave the device back found it free: no pass stamped after the
# relinquishment found it owned (stamps are whole milliseconds: one stamped with the same
# millisecond may have asked before).
given_back = [c[0] for c in first_run if c[1] == "RelinquishVJD" and c[2] == 1]
late = [c[0] for c in second_calls if c[1] == "GetVJDStatus" and c[2] == 1 and c[3] == 2 and c[0] > given_back[0]]
print("the first copy gave device 1 back at %d; the second copy took it at %d" %
      (given_back[0], next(c[0] for c in second_calls if c[1] == "AcquireVJD" and c[3] == 1)))
if late:
    ok = False; print("passes of the second copy that found device 1 owned after it was given back:", late[:5])
if unfed_passes(first_run, [1]):
    ok = False; print("the first copy missed passes while the second waited")

# The kill: the first copy's second run waited for the second copy, and took the device at its
# first pass after the process could no longer be opened (a pass that had asked the driver just
# before is the one pass that may still have found it owned).
first_raw = open(os.path.join(d, "Quillmere.log"), "rb").read().decode("latin-1")
second_run_raw = first_raw[first_raw.rindex("Log file opened"):]
at_kill = int(open(os.path.join(d, "journal_at_kill")).read())
ok &= waiting_run(calls[first_at_start:], second_run_raw, open(os.path.join(d, "owner.pid")).read().strip(),
                  "the first copy's second run")
after = [c[3] for c in calls[at_kill:] if c[1] == "GetVJDStatus" and c[2] == 1]
print("passes after the owner was gone: statuses", after[:4])
if 2 in after[1:]:
    ok = False; print("the first copy found device 1 owned at %d passes after its owner was gone" % after.count(2))
sys.exit(0 if ok else 1)
PY
qm_finish
