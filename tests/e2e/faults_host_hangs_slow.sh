#!/usr/bin/env bash
# The host stops answering for 26 s, then answers again. One exchange holds the program for its
# ten attempts (about 22 s: 10 x (2000 ms time-out + 200 ms pause)), its tenth send is reported
# in one box, and once the host answers again the reports carry the new values. Meanwhile the
# devices keep the values read before the hang (or, after a reload, the cleared buffers). Scenario
# times count from the program's first request.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case faults_host_hangs)
printf '[Joystick1]\nX=3000,2,0,0,65535\nBtns1=3010,4\n' >"$dir/Quillmere.ini"
cat >"$dir/scenario.txt" <<'SCENARIO'
at 0     set 3000 2 10000
at 0     set 3010 4 0xA1
at 4000  mode hang
# Set while the host hangs: these values can only arrive once it answers again.
at 5000  set 3000 2 50000
at 5000  set 3010 4 0xB2
at 30000 mode normal
SCENARIO

qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
qm_watch_boxes "$dir" 180
qm_start_program "$dir"
qm_wait "$dir" 40 "the hang to begin" 'any(w == ["hang"] for _, w in record)'
qm_expect_running "during the hang"
qm_wait "$dir" 120 "20 reports of the values set during the hang" \
    'sum(1 for r in reports_of(calls, 1) if r == make_report(1, {16: convert_axis(50000, 0, 65535), 76: 0xB2})) >= 20'
qm_expect_running "after the hang"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
boxes=$(tr -d '\r' <"$dir/boxes.txt")
case "$boxes" in
"Error 1460 reported: failed to send message to KAVORN" | "Error: message to KAVORN timed out") ;;
*) qm_fail "boxes [$boxes], expected one report of the tenth send" ;;
esac

qm_python "$dir" <<'PY'
from qm_case import *
updates = [(c[0], c[4]) for c in calls if c[1] == "UpdateVJD" and c[2] == 1]
ok = True
old = make_report(1, {16: convert_axis(10000, 0, 65535), 76: 0xA1})
new = make_report(1, {16: convert_axis(50000, 0, 65535), 76: 0xB2})
# Under Wine every reload tick loads the configuration again, and a load clears the value
# buffers: a reload while the host hangs leaves zeros until a read succeeds again.
zeroed = make_report(1, {16: convert_axis(0, 0, 65535)})
got = distinct([r for _, r in updates])
if got[1:] not in ([old, new], [old, zeroed, new]):
    ok = False; print("distinct reports after the first:", [r.hex()[32:48] for r in got[1:]])
gaps = sorted((b[0] - a[0], a[0]) for a, b in zip(updates, updates[1:]))
longest, before = gaps[-1]
after_stall = min(t for t, _ in updates if t > before)
seen, answered = [int(v) for v in open(os.path.join(d, "boxes.times")).read().split()[:2]]
# From the last report before the stall to the box: the next pass (a poll period, more on a busy
# machine), ten sends of 2000 ms each with a 200 ms pause after each of the first nine. An
# eleventh send would add 2200 ms; nine would take 2200 ms off.
to_box = seen - before
print("longest stall %d ms; the box was seen %d ms into it and answered %d ms later" % (
    longest, to_box, answered - seen))
if not 21700 <= to_box <= 23800:
    ok = False; print("the box came %d ms into the stall, expected after the ten sends of one exchange" % to_box)
# The exchange holds the feed until the box is answered, then pauses once more and returns.
if not answered <= after_stall <= answered + 1500:
    ok = False; print("the feed resumed %d ms after the box was answered" % (after_stall - answered))
# The next exchange may hang too until the host answers again, but never for a whole exchange.
if len(gaps) > 1 and gaps[-2][0] > 12000:
    ok = False; print("a second long stall: %d ms" % gaps[-2][0])
first_new = next(t for t, r in updates if r == new)
after = [r for t, r in updates if t >= first_new]
if len(after) < 20 or any(r != new for r in after):
    ok = False; print("after the recovery: %d reports, not all new" % len(after))
texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
reported = [t for t in texts if "KAVORN" in t]
if len(reported) != 1:
    ok = False; print("reports in the log:", reported)
sys.exit(0 if ok else 1)
PY
qm_finish
