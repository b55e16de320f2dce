#!/usr/bin/env bash
# quillmere-check --live and --watch under Wine against the stand-in simulator, which ramps two
# offsets (a signed 16-bit value and a byte) and holds two others still. Output redirected to a
# file, so plain lines a block a second:
# - --live --for 3 shows a row per configured key and suggests the ramps' ends (the byte's axis is
#   configured reversed: its suggestion keeps that direction), and the loader reads each line back;
# - --watch over a span that holds all four ranks the two ramped offsets first, and lists nothing
#   that stood still;
# - with no simulator it waits, says so and ends at --for with exit code 3;
# - beside a feeding Quillmere, with a configuration of its own: the program's messages are those
#   of a run without it, every report the driver got carries what the program's own exchange read,
#   no box; the checker's exchanges are its own (another block) and its link another name.
# Times come from the runs themselves: the host's record says what each exchange read.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

ini='[Joystick1]
X=0BC0,-2,0,-16384,16383
Y=0BC8,1,0,255,0
Btns1=0BD0,2
[Joystick2]
POVswitch=Yes
POV1=0BEC,1
'
# Both ramps run 2 s from the first request, then stay at their ends.
scenario='at 0 ramp 0BC0 2 -12000 11800 2000
at 0 ramp 0BC8 1 10 200 2000
at 0 set 0BD0 2 4660
at 0 set 0BEC 1 1
'

# run_check DIR NAME ARGS...: runs quillmere-check.exe in DIR, its output in NAME.txt and
# NAME.stderr; QM_CHECK_EXIT its exit code, QM_CHECK_SECONDS the wall-clock seconds it took.
run_check() {
    local dir=$1 name=$2 started
    shift 2
    started=$(date +%s%N)
    QM_CHECK_EXIT=0
    (cd "$dir" && wine quillmere-check.exe "$@" >"$name.txt" 2>"$name.stderr") || QM_CHECK_EXIT=$?
    QM_CHECK_SECONDS=$(( ($(date +%s%N) - started) / 1000000000 ))
}

# --- --live and --watch, each against a host whose ramps start at the checker's first request
dir=$(qm_program_case check_live)
cp "$QM_BIN/quillmere-check.exe" "$dir/"
printf '%s' "$ini" >"$dir/Quillmere.ini"
printf '%s' "$scenario" >"$dir/scenario.txt"

qm_start_host "$dir" --scenario scenario.txt --record live-exchanges.txt --from-first-request
run_check "$dir" live --live --for 3 Quillmere.ini
qm_expect_eq "--live's exit code" "$QM_CHECK_EXIT" 0
qm_stop_host "$dir"

qm_start_host "$dir" --scenario scenario.txt --record watch-exchanges.txt --from-first-request
run_check "$dir" watch --watch 0BB0-0C00 --for 3
qm_expect_eq "--watch's exit code" "$QM_CHECK_EXIT" 0
qm_stop_host "$dir"

# No simulator: it waits, and ends at its time with its own exit code.
run_check "$dir" alone --live --for 2
qm_expect_eq "--live's exit code with no simulator" "$QM_CHECK_EXIT" 3
[ "$QM_CHECK_SECONDS" -ge 2 ] || qm_fail "--live --for 2 with no simulator ended after $QM_CHECK_SECONDS s"

# A console window of its own, as the tray menu's "Live values" opens it: one table redrawn in
# place (its title once in the console's text however many frames were drawn), and a picture of it
# (live-console.png in the case's folder; the one in examples/ is such a picture).
printf 'at 0 ramp 0BC0 2 -12000 11800 20000\nat 0 ramp 0BC8 1 10 200 20000\nat 0 set 0BD0 2 4660\nat 0 set 0BEC 1 1\n' \
    >"$dir/slow.txt"
qm_start_host "$dir" --scenario slow.txt --from-first-request
qm_start_gui "$dir" quillmere-check.exe --live --for 30 Quillmere.ini
QM_EXTRA_PIDS=$QM_GUI_PID
(cd "$dir" && wine wintest.exe wait WineConsoleClass 60) >/dev/null || qm_fail "--live opened no console window"
checker=$( (cd "$dir" && wine wintest.exe find-pid quillmere-check.exe) | tr -d '\r') || qm_fail "no process quillmere-check.exe"
sleep 3  # frames drawn meanwhile; nothing here is timed
(cd "$dir" && wine wintest.exe screenshot live-console.bmp WineConsoleClass) >/dev/null || qm_fail "no picture of the console"
python3 "$QM_SOURCE/tests/e2e/lib/bmp_png.py" "$dir/live-console.bmp" "$dir/live-console.png" ||
    qm_fail "the picture of the console did not convert"
wine "$QM_BIN/wintest.exe" read-console "$checker" "$(qm_winpath "$dir/live-console.txt")" >/dev/null 2>&1 ||
    qm_fail "the console's text could not be read"
qm_expect_eq "titles in the console's text" "$(grep -c 'quillmere-check --live Quillmere.ini: every 50 ms' "$dir/live-console.txt")" 1
grep -q '^  1 X     0BC0   -2 ' "$dir/live-console.txt" || qm_fail "no row of X in the console: $(cat "$dir/live-console.txt")"
qm_end_started
kill "$QM_EXTRA_PIDS" 2>/dev/null || true
QM_EXTRA_PIDS=
qm_wine_reset

# The suggested lines, pasted into a configuration of their own, are used as written.
tr -d '\r' <"$dir/live.txt" | sed -n '/^\[Joystick1\]$/,$p' | sed 's/   ;.*$//' >"$dir/Suggested.ini"
(cd "$dir" && wine quillmere-check.exe Suggested.ini >suggested-check.txt 2>&1) || true
grep -q 'keys: 2 used, 0 adjusted, 0 reads nothing, 0 skipped, 0 ignored' "$dir/suggested-check.txt" ||
    qm_fail "the suggested lines are not used as written: $(cat "$dir/suggested-check.txt")"

qm_python "$dir" <<'PY'
import os, re, sys
from qm import *
d = sys.argv[1]
ok = True
def complain(*what):
    global ok
    ok = False
    print(*what)
def text(name):
    return open(os.path.join(d, name), "rb").read().decode("ascii").replace("\r\n", "\n")
def ramp(t, start, end, duration=2000):  # the stand-in's ramp: integer steps, its end after the duration
    return end if t >= duration else start + (end - start) * t // duration

# --live: blocks of rows a second, the last block at the end, then the suggestions.
live = text("live.txt")
record = read_record(os.path.join(d, "live-exchanges.txt"))
# The host's clock starts at the first request, but the tick count may move on before the first
# exchange is recorded: the lowest values seen are the ramps' at that exchange.
if not record or record[0][0] >= 1000:
    complain("--live: the host's record has no exchange near its start:", record[:2])
start = record[0][0] if record else 0
x_low, y_low = ramp(start, -12000, 11800), ramp(start, 10, 200)
last = record[-1][0] if record else 0
x_end, y_end = ramp(last, -12000, 11800), ramp(last, 10, 200)
blocks = live.split("exchanges answered\n")[1:]
if len(blocks) < 3:
    complain("--live: %d blocks in 3 s, expected one a second and the last:\n%s" % (len(blocks), live))
final = blocks[-1] if blocks else ""
rows = [
    "  1 X     0BC0   -2   %10d  %-22s %9d %9d" % (x_end, "%d (%3.0f%%)" % (x_end, (x_end + 16384) * 100 / 32767), x_low, x_end),
    "  1 Btns1 0BD0   2         x1234  x00001234 on: 2 4 5 9 12",
    "  2 POV1  0BEC   1             1  East                           1         1",
]
for row in rows:
    if row.rstrip() + "\n" not in final:
        complain("--live's last block lacks the row\n%s\nin\n%s" % (row, final))
y_row = re.search(r"^  1 Y     0BC8   1 +(\d+)  (-?\d+) \( *\d+%\) +(\d+) +(\d+)$", final, re.M)
if not y_row or [int(y_row.group(i)) for i in (1, 3, 4)] != [y_end, y_low, y_end]:
    complain("--live's Y row:", y_row.group(0) if y_row else None, "expected raw and highest", y_end)
exchanges = int(re.search(r"Ended after [0-9.]+ s: (\d+) exchanges answered", live).group(1))
if exchanges != len(record):
    complain("--live says %d exchanges, the host served %d" % (exchanges, len(record)))
seconds = re.search(r"Ended after ([0-9.]+) s", live).group(1)
suggested = ("[Joystick1]\nX=0BC0,-2,0,%d,%d   ; seen %d to %d in %s s\n"
             "Y=0BC8,1,0,%d,%d   ; seen %d to %d in %s s\n"
             % (x_low, x_end, x_low, x_end, seconds, y_end, y_low, y_low, y_end, seconds))
if not live.endswith(suggested):
    complain("--live's suggestions:\n%s\nexpected at its end:\n%s" % (live[-400:], suggested))
if last < 2000:
    print("note: the host's last exchange came at %d ms, before the ramps' ends" % last)

# --watch: the two ramped offsets first, nothing that stood still.
watch = text("watch.txt")
record = read_record(os.path.join(d, "watch-exchanges.txt"))
start = record[0][0] if record else 0
last = record[-1][0] if record else 0
end = watch[watch.find("Fields that changed in 0BB0-0C00"):]
lines = end.splitlines()[2:]
first = [l.split()[0] for l in lines[:2]]
if first != ["0BC0", "0BC8"]:
    complain("--watch's first candidates:", lines[:3])
want = ["X=0BC0,-2,0,%d,%d" % (ramp(start, -12000, 11800), ramp(last, -12000, 11800)),
        "X=0BC8,1,0,%d,%d" % (ramp(start, 10, 200), ramp(last, 10, 200))]
if [l.split()[-1] for l in lines[:2]] != want:
    complain("--watch's key lines:", lines[:2], "expected", want)
if any(l.startswith(("0BD0", "0BD1", "0BEC")) for l in lines):
    complain("--watch lists an offset that stood still:\n" + end)
if "2 bytes signed" not in lines[0]:
    complain("--watch reads 0BC0 as:", lines[0])

# No simulator: waiting, then the end at its time.
alone = text("alone.txt")
if not alone.startswith("    0.0 s  Waiting for the simulator\n") or \
        not re.search(r"\nEnded after 2\.\d s: 0 exchanges answered\.\nNo simulator was found: no value was read\.\n$", alone):
    complain("--live with no simulator:\n" + alone)
sys.exit(0 if ok else 1)
PY

# --- beside a feeding Quillmere: the program's run as without the checker
beside_ini='[Joystick1]
X=3000,-2,0,-16384,16383
Btns1=3010,4
[Joystick2]
POVswitch=Yes
POV1=3050,1
'
beside_scenario='at 0    set 3000 2 0
at 0    set 3010 4 0
at 0    set 3050 1 255
at 1500 set 3000 2 8192
at 1500 set 3010 4 5
at 1500 set 3050 1 1
at 3000 set 3000 2 -16384
at 3000 set 3050 1 3
'
# run_program DIR WITH_CHECKER: the program until 5 s of the host's clock, the checker (its own
# folder and configuration: X alone) for 3 s of it when asked.
run_program() {
    local dir=$1
    printf '%s' "$beside_ini" >"$dir/Quillmere.ini"
    printf '%s' "$beside_scenario" >"$dir/scenario.txt"
    qm_start_host "$dir" --scenario scenario.txt --record exchanges.txt --from-first-request
    qm_watch_boxes "$dir" 120
    qm_start_program "$dir"
    qm_wait "$dir" 60 "the first exchange" 'len(record) > 0'
    if [ "$2" = yes ]; then
        mkdir -p "$dir/checker"
        cp "$QM_BIN/quillmere-check.exe" "$dir/checker/"
        printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/checker/Quillmere.ini"
        run_check "$dir/checker" beside --live --for 3
        qm_expect_eq "the checker's exit code beside the program" "$QM_CHECK_EXIT" 0
    fi
    qm_wait "$dir" 60 "5 s of the host's clock" 'any(t >= 5000 for t, _ in record)'
    qm_stop_program "$dir"
    qm_expect_eq "the program's exit code" "$QM_EXIT" 0
    qm_stop_host "$dir"
    qm_expect_no_boxes "$dir"
    qm_end_started
    qm_wine_reset
}
without=$(qm_program_case check_live_without)
run_program "$without" no
with=$(qm_program_case check_live_with)
run_program "$with" yes

qm_python "$with" <<'PY'
import os, sys
from qm import *
with_, without = sys.argv[1], sys.argv[1].replace("check_live_with", "check_live_without")
ok = True
def complain(*what):
    global ok
    ok = False
    print(*what)
program_block = ["3000:2", "3010:4", "3050:1"]
def run(d):
    calls = read_journal(os.path.join(d, "vJoyInterface.journal"))
    texts, _ = log_texts(os.path.join(d, "Quillmere.log"))
    record = read_record(os.path.join(d, "exchanges.txt"))
    return calls, texts, record
four = lambda *codes: sum(c << (4 * i) for i, c in enumerate(codes))
def expected(device, t):
    if device == 1:
        x, b = (0, 0) if t < 1500 else (8192, 5) if t < 3000 else (-16384, 5)
        # Continuous hats without a key read their zero buffers: 0 degrees from the second report on.
        return make_report(1, {16: convert_axis(x, -16384, 16383), 76: b, 80: 0, 84: 0, 88: 0, 92: 0})
    h = 255 if t < 1500 else 1 if t < 3000 else 3
    packed = four(0xF if h == 255 else h & 3, 0, 0, 0)
    f = lambda k: (packed & (0xFFFF << (4 * k)) & 0xFFFF) | ((1 << (4 * k)) - 1)
    return make_report(2, {80: f(0), 84: f(1), 88: f(2), 92: f(3)})
for name, d in (("without the checker", without), ("beside the checker", with_)):
    calls, texts, record = run(d)
    mine = [r for r in record if r[1] == program_block]
    others = [r for r in record if r[1] != program_block]
    if name == "beside the checker":
        checker = [r for r in others if r[1] == ["3000:2"]]
        if not checker or len(checker) != len(others):
            complain("%s: the host served %d exchanges of the checker's block and %d others" % (name, len(checker), len(others) - len(checker)))
        out = open(os.path.join(d, "checker", "beside.txt"), "rb").read().decode("ascii")
        said = int(out[out.index("Ended after"):].split(": ")[1].split()[0])
        if said != len(checker):
            complain("the checker says %d exchanges, the host served it %d" % (said, len(checker)))
    elif others:
        complain("%s: exchanges of another block: %s" % (name, others[:3]))
    for device in (1, 2):
        for complaint in reports_against_record(reports_of(calls, device), mine, lambda t: expected(device, t)):
            complain("%s, device %d: %s" % (name, device, complaint))
    if unfed_passes(calls, [1, 2]):
        complain("%s: passes that fed no device at %s" % (name, unfed_passes(calls, [1, 2])[:5]))
    functions = sorted(set(c[1] for c in calls))
    if name == "without the checker":
        alone_functions, alone_messages = functions, [t for t in texts if not t.startswith("Joy ")]
    else:
        if functions != alone_functions:
            complain("the driver was called with %s, without the checker %s" % (functions, alone_functions))
        messages = [t for t in texts if not t.startswith("Joy ")]
        if messages != alone_messages:
            complain("the program's messages beside the checker:\n  %s\nwithout it:\n  %s" % (messages, alone_messages))
    texts_expected = []
    for device, four_way in ((1, False), (2, True)):
        want = expected_change_lines(device, distinct(reports_of(calls, device)), four_way)
        got = [t for t in texts if t.startswith("Joy %d:" % device)]
        if got != want:
            complain("%s, device %d's change lines:\n  got      %s\n  expected %s" % (name, device, got, want))
sys.exit(0 if ok else 1)
PY
qm_finish
