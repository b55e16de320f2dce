#!/usr/bin/env bash
# The program in a folder named in Cyrillic, outside the ANSI code page of a Western Windows: its
# manifest's UTF-8 code page lets it find its configuration, write its log and feed, exactly as
# from a folder named in ASCII. The same run in both folders: the log's lines (stamps taken
# away), the saved configuration's bytes and the reports must match. And once more from a folder
# path of more than 150 Cyrillic letters over three folders: more than MAX_PATH bytes in UTF-8,
# though fewer characters, which the program must hold whole.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

run_in() {  # run_in DIR: one run, until device 1 has had 20 reports
    local dir=$1
    mkdir -p "$dir"
    qm_lay_out_programs "$dir"
    printf '[Joystick1]\r\nX=3000,-2,0,-16384,16383\r\nBtns1=3010,4\r\n' >"$dir/Quillmere.ini"
    printf 'at 0 set 3000 2 8192\nat 0 set 3010 4 5\n' >"$dir/scenario.txt"
    qm_start_host "$dir" --scenario scenario.txt
    qm_watch_boxes "$dir" 90
    qm_start_program "$dir"
    qm_wait "$dir" 60 "20 reports in $dir" 'len(reports_of(calls, 1)) >= 20'
    qm_stop_program "$dir"
    qm_expect_eq "exit code in $dir" "$QM_EXIT" 0
    qm_expect_no_boxes "$dir"
    qm_wine_reset
}

base=$(qm_case_dir program_folder_unicode)
ascii="$base/Pilot"
cyrillic="$base/Пилот"
# 3 x 55 letters of two bytes each: 330 bytes of folder names alone (a Linux name holds 255).
letters=$(printf 'Пилотируемыйполётнадвухдвигательномсамолётеночьюнадморем' | head -c 110)
long="$base/$letters/$letters/$letters"
run_in "$ascii"
run_in "$cyrillic"
run_in "$long"

[ -f "$cyrillic/Quillmere.log" ] || qm_fail "no log in the Cyrillic folder: $(ls "$cyrillic")"
unstamped() { sed 's/^ *[0-9]*: //' "$1"; }
qm_expect_eq "the log's lines, Cyrillic folder against ASCII" "$(unstamped "$cyrillic/Quillmere.log")" \
    "$(unstamped "$ascii/Quillmere.log")"
grep -q 'Joy 1: X = 8192' "$cyrillic/Quillmere.log" || qm_fail "no change line for X in the Cyrillic folder's log"
long_chars=$(printf '%s' "$letters$letters$letters" | python3 -c 'import sys; print(len(sys.stdin.buffer.read().decode()))')
[ "$long_chars" -gt 150 ] || qm_fail "the long path holds only $long_chars Cyrillic letters"
qm_expect_eq "the log's lines, long Cyrillic path against ASCII" "$(unstamped "$long/Quillmere.log")" \
    "$(unstamped "$ascii/Quillmere.log")"
grep -q '^ConsoleWindow=' "$cyrillic/Quillmere.ini" || qm_fail "the console's place was not saved into the configuration"
# The console's place is where Wine put the window; the keys and the bytes around them match.
sed 's/^ConsoleWindow=.*/ConsoleWindow=/' "$ascii/Quillmere.ini" >"$base/ascii.ini"
sed 's/^ConsoleWindow=.*/ConsoleWindow=/' "$cyrillic/Quillmere.ini" >"$base/cyrillic.ini"
qm_expect_file_eq "the saved configuration, Cyrillic folder against ASCII" "$base/cyrillic.ini" "$base/ascii.ini"
qm_python "$base" <<'PY'
import os, sys
from qm import read_journal, reports_of
base = sys.argv[1]
firsts = {}
for name in ("Pilot", "Пилот"):
    reports = reports_of(read_journal(os.path.join(base, name, "vJoyInterface.journal")), 1)
    assert len(reports) >= 20, "%s: %d reports" % (name, len(reports))
    firsts[name] = reports[5:20]
assert firsts["Pilot"] == firsts["Пилот"], "reports 6-20 differ between the folders"
print("both folders: the same log lines, configuration bytes and reports")
PY
qm_finish
