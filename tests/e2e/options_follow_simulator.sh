#!/usr/bin/env bash
# [Options] FollowSimulator=Yes under Wine. The simulator's process dies mid-run: no box, the
# program keeps running and keeps feeding the last values for five seconds of its own reports; a
# new simulator with other values is taken up and its values reach the driver within a second of
# its window. Then the program started before any simulator: it waits without a box, and the
# simulator's values reach the driver within a second of its window.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

ini='[Joystick1]\r\nX=3000,2,0,0,65535\r\nBtns1=3010,4\r\n[Options]\r\nFollowSimulator=Yes\r\n'

# qm_new_values_in_time DIR X BUTTONS FROM: the first report carrying raw X and BUTTONS came
# within a second of the new simulator's window (simhost's start tick is taken right before it
# makes its window, so the figure can only come out longer; the driver's journal stamps reports
# with the same clock). On a machine so
# loaded that the program's own passes came further apart while it waited (from journal line
# FROM on), the bound is two of the longest gaps between them, whichever is more; both figures
# are printed.
qm_new_values_in_time() {
    export QM_RAW_X=$2 QM_BUTTONS=$3 QM_WAIT_FROM=$4
    qm_python "$1" <<'PY'
import re
from qm_case import *
raw_x, buttons = int(os.environ["QM_RAW_X"]), int(os.environ["QM_BUTTONS"])
wait_from = int(os.environ["QM_WAIT_FROM"])
m = re.search(r"simhost: start tick (\d+)", open(os.path.join(d, "simhost.out"), encoding="latin-1").read())
assert m, "simhost printed no start tick"
window_tick = int(m.group(1)) & 0xFFFFFFFF
want = make_report(1, {16: convert_axis(raw_x, 0, 65535), 76: buttons, 80: 0, 84: 0, 88: 0, 92: 0})
first = next((c[0] for c in calls if c[1] == "UpdateVJD" and c[2] == 1 and c[4] == want), None)
assert first is not None, "the new values never reached the driver"
delay = (first - window_tick) & 0xFFFFFFFF
waiting = [c[0] for c in calls[wait_from:] if c[1] == "vJoyEnabled" and ((window_tick - c[0]) & 0xFFFFFFFF) < 0x80000000]
gaps = [b - a for a, b in zip(waiting, waiting[1:])]
limit = max(1000, 2 * max(gaps, default=0))
print("new values %d ms after the new simulator's window; longest gap between passes while waiting %d ms; limit %d ms"
      % (delay, max(gaps, default=0), limit))
assert delay <= limit, "the new values came %d ms after the window, limit %d ms" % (delay, limit)
PY
}

# feeds_from_simulator DIR SCENARIO JOURNAL_AT: starts a simulator playing SCENARIO (X 40000,
# buttons 0x1234), requires its values at the driver in time, counted from journal line
# JOURNAL_AT, then closes the program (exit code 0) and the simulator; no box at any point.
feeds_from_simulator() {
    local dir=$1 scenario=$2 journal_at=$3
    qm_start_host "$dir" --scenario "$scenario"
    qm_wait "$dir" 30 "the simulator's values at the driver" \
        "make_report(1, {16: convert_axis(40000, 0, 65535), 76: 0x1234, 80: 0, 84: 0, 88: 0, 92: 0}) in reports_of(calls, 1)"
    qm_new_values_in_time "$dir" 40000 $((0x1234)) "$journal_at"
    qm_stop_program "$dir"
    qm_expect_eq "exit code" "$QM_EXIT" 0
    qm_stop_host "$dir"
    qm_expect_no_boxes "$dir"
}

# --- the simulator dies mid-run and a new one comes ---
dir=$(qm_program_case options_follow_restart)
printf "$ini" >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 12000\nat 0 set 3010 4 0x5A5A\n' >"$dir/scenario.txt"
printf 'at 0 set 3000 2 40000\nat 0 set 3010 4 0x1234\n' >"$dir/scenario2.txt"

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "ten exchanges before the kill" 'len(record) >= 10'
qm_kill_host "$dir"
journal_at_kill=$(wc -l <"$dir/vJoyInterface.journal")
qm_wait "$dir" 30 "the line that the simulator has ended" '"The simulator has ended: waiting for it" in texts'
# Five seconds of the program's own reports after the kill, by the driver's clock.
qm_wait "$dir" 60 "five seconds of reports after the kill" \
    "[c[0] for c in calls[$journal_at_kill:] if c[1] == 'UpdateVJD'][-1] - [c[0] for c in calls[$journal_at_kill:] if c[1] == 'UpdateVJD'][0] >= 5000"
qm_expect_running "five seconds after the simulator died"
qm_expect_no_boxes "$dir"
journal_at_restart=$(wc -l <"$dir/vJoyInterface.journal")

export QM_AT_KILL=$journal_at_kill QM_AT_RESTART=$journal_at_restart
qm_python "$dir" <<'PY'
from qm_case import *
at_kill, at_restart = int(os.environ["QM_AT_KILL"]), int(os.environ["QM_AT_RESTART"])
want = make_report(1, {16: convert_axis(12000, 0, 65535), 76: 0x5A5A, 80: 0, 84: 0, 88: 0, 92: 0})
reports = reports_of(calls[:at_restart], 1)
after_first = reports[1:]
# Every report but the first (the initial values) carries what the simulator gave, before its
# death and after: the last report is fed again, whatever the reloads did to the value buffers.
wrong = [r.hex() for r in after_first if r != want]
assert not wrong, "reports other than the simulator's values: %s, expected %s" % (wrong[:2], want.hex())
fed_while_gone = [c for c in calls[at_kill:at_restart] if c[1] == "UpdateVJD" and c[2] == 1]
assert len(fed_while_gone) >= 20, "only %d reports in the five seconds without the simulator" % len(fed_while_gone)
missed = unfed_passes(calls[:at_restart], [1])
assert not missed, "%d passes fed no report, the first at %d" % (len(missed), missed[0])
assert not [c for c in calls[:at_restart] if c[1] == "RelinquishVJD"], "a device was given up"
PY

feeds_from_simulator "$dir" scenario2.txt "$journal_at_kill"
qm_python "$dir" <<'PY'
from qm_case import *
texts = log_texts(os.path.join(d, "Quillmere.log"))[0]
for line, times in (("The simulator has ended: waiting for it", 1), ("Simulator found", 1),
                    ("Waiting for the simulator", 0)):
    assert texts.count(line) == times, "%r %d times in the log, expected %d" % (line, texts.count(line), times)
assert texts.index("The simulator has ended: waiting for it") < texts.index("Simulator found")
relinquished = [c[2] for c in calls if c[1] == "RelinquishVJD"]
assert relinquished == [1, 1], "RelinquishVJD calls: %s" % relinquished
PY

# --- started before the simulator ---
kill "$QM_WATCHER_PID" 2>/dev/null || true  # the first case's box watcher
wait "$QM_WATCHER_PID" 2>/dev/null || true
QM_WATCHER_PID=
dir=$(qm_program_case options_follow_late_start)
printf "$ini" >"$dir/Quillmere.ini"
printf 'at 0 set 3000 2 40000\nat 0 set 3010 4 0x1234\n' >"$dir/scenario.txt"
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 30 "the line that it waits" '"Waiting for the simulator" in texts'
journal_at_wait=$(wc -l <"$dir/vJoyInterface.journal")
# Twenty passes of its own while it waits: it keeps looking, and holds its device.
qm_wait "$dir" 60 "twenty passes while waiting" 'len([c for c in calls if c[1] == "vJoyEnabled"]) >= 20'
qm_expect_running "while it waited for the simulator"
qm_expect_no_boxes "$dir"
feeds_from_simulator "$dir" scenario.txt "$journal_at_wait"
qm_python "$dir" <<'PY'
from qm_case import *
texts = log_texts(os.path.join(d, "Quillmere.log"))[0]
for line, times in (("Waiting for the simulator", 1), ("Simulator found", 1),
                    ("The simulator has ended: waiting for it", 0), ("Error: Not able to find FS: please run it first", 0)):
    assert texts.count(line) == times, "%r %d times in the log, expected %d" % (line, texts.count(line), times)
waited = [c for c in calls if c[1] == "AcquireVJD"]
assert waited, "the device was not taken"
PY
qm_finish
