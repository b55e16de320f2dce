#!/usr/bin/env bash
# The log under Wine: log_probe.exe logs a few lines, a bare line feed and one error report, and
# waits while wintest.exe reads its console. Checks the log file byte for byte (stamps as a
# pattern), the box's text, the console's text and the console's place saved in the .ini file.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dir=$(qm_case_dir log_console)
printf '[Logging]\r\nConsoleWindow=40,30,840,530\r\n' >"$dir/probe.ini"

wine "$QM_BIN/wintest.exe" watch-boxes "$(qm_winpath "$dir/boxes.txt")" 300 60 >"$dir/watch.out" 2>&1 &
watcher=$!
wine "$QM_BIN/log_probe.exe" "$(qm_winpath "$dir/probe")" "$(qm_winpath "$dir/ready")" \
    "$(qm_winpath "$dir/done")" >"$dir/probe.out" 2>&1 &
probe=$!

for _ in $(seq 600); do  # at most 60 s for the probe to start and log
    [ -s "$dir/ready" ] && break
    sleep 0.1
done
if [ -s "$dir/ready" ]; then
    pid=$(tr -d '\r\n' <"$dir/ready")
    wine "$QM_BIN/wintest.exe" read-console "$pid" "$(qm_winpath "$dir/console.txt")" >"$dir/read.out" 2>&1 ||
        qm_fail "read-console exited $?: $(cat "$dir/read.out")"
else
    qm_fail "the probe never got past its error report (box text: $(cat "$dir/boxes.txt" 2>/dev/null))"
fi
touch "$dir/done"
probe_rc=0
wait "$probe" || probe_rc=$?
qm_expect_eq "probe exit code" "$probe_rc" 0
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true

# Stamps vary with time: each becomes STAMP once its form ("% 9d: ") has been checked.
stamp_pattern='^( {8}[0-9]| {7}[0-9]{2}| {6}[0-9]{3}| {5}[0-9]{4}| {4}[0-9]{5}| {3}[0-9]{6}| {2}[0-9]{7}| [0-9]{8,10}): '
normalize() { LC_ALL=C sed -E "s/$stamp_pattern/STAMP: /" "$1"; }

opened='********* "Quillmere" Log file opened *********'
closed='********* "Quillmere" Log file closed *********'
printf '%s\r\nSTAMP: Probe started\r\nSTAMP: Second line\r\n\nSTAMP: Error 5 reported: Access is denied.\r\nSTAMP: After the box\r\n%s\r\n' \
    "$opened" "$closed" >"$dir/expected.log"
if [ -f "$dir/probe.log" ]; then
    normalize "$dir/probe.log" >"$dir/normalized.log"
    qm_expect_file_eq "log file" "$dir/normalized.log" "$dir/expected.log"
    qm_expect_eq "first stamp" "$(LC_ALL=C sed -n '2p' "$dir/probe.log" | cut -c1-11)" "        0: "
    # The box was answered after 300 ms, and the line after it was stamped no earlier.
    after=$(LC_ALL=C grep -a 'After the box' "$dir/probe.log" | cut -d: -f1 | tr -d ' ')
    [ "${after:-0}" -ge 300 ] || qm_fail "line after the box stamped $after ms, expected at least 300"
else
    qm_fail "no log file probe.log"
fi

qm_expect_eq "box text" "$(cat "$dir/boxes.txt" 2>/dev/null)" "Error 5 reported: Access is denied."

printf 'Console Started ...\n\n%s\nSTAMP: Probe started\nSTAMP: Second line\n\nSTAMP: Error 5 reported: Access is denied.\nSTAMP: After the box\n' \
    "$opened" >"$dir/expected.console"
if [ -f "$dir/console.txt" ]; then
    normalize "$dir/console.txt" >"$dir/normalized.console"
    qm_expect_file_eq "console text" "$dir/normalized.console" "$dir/expected.console"
else
    qm_fail "no console text read"
fi

ini_value() { LC_ALL=C sed -n "s/^$1=//p" "$dir/probe.ini" | tr -d '\r'; }
window=$(ini_value ConsoleWindow)
echo "ConsoleWindow after the run: [$window]"
# The console opened at the saved place; Wine sizes the window to its buffer itself, so only
# the corner is known in advance.
[[ "$window" =~ ^40,30,-?[0-9]+,-?[0-9]+$ ]] || qm_fail "ConsoleWindow is [$window], expected 40,30,RIGHT,BOTTOM"
qm_expect_eq "ConsoleWindowTopMost" "$(ini_value ConsoleWindowTopMost)" "No"

qm_finish
