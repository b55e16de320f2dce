#!/usr/bin/env bash
# Three ways the program carries on with less than it needs:
#  - the host answers 0: the installation box shows, and the program keeps running;
#  - the driver library is missing: the vJoyEnabled message is logged once, and it keeps running;
#  - LogConsole=No: no log file at all, and the devices are fed all the same.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

# --- host answering 0 ---
dir=$(qm_program_case program_answer0)
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_start_host "$dir" --mode answer0
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
# Every exchange fails after its ten sends: a report about every two seconds.
qm_wait "$dir" 60 "a box and 3 reports" 'len(boxes) >= 1 and len(reports_of(calls, 1)) >= 3'
qm_expect_running "after the host answered 0"
qm_stop_program "$dir"
qm_expect_eq "exit code (answer 0)" "$QM_EXIT" 0
qm_expect_eq "first box" "$(head -n 1 "$dir/boxes.txt" | tr -d '\r')" \
    "Error: IPC message failure: not correct KAVORN installation?"
grep -q "UpdateVJD 1" "$dir/vJoyInterface.journal" || qm_fail "device 1 not fed while the host answered 0"
qm_wine_reset

# --- no driver library ---
dir=$(qm_program_case program_no_driver)
rm "$dir/vJoyInterface.dll"
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_start_host "$dir"
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "the first change line" '"Joy 1: X = 0" in texts'
qm_expect_running "without the driver library"
qm_stop_program "$dir"
qm_expect_eq "exit code (no driver)" "$QM_EXIT" 0
qm_expect_eq "vJoyEnabled messages" \
    "$(grep -c 'Function vJoyEnabled Failed - make sure that vJoy is installed and enabled' "$dir/Quillmere.log")" 1
grep -q "Joy 1: X = 0" "$dir/Quillmere.log" || qm_fail "the cycle did not run without the driver"
qm_expect_no_boxes "$dir"
qm_wine_reset

# --- logging off ---
dir=$(qm_program_case program_logging_off)
printf '[Logging]\nLogConsole=No\n[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_start_host "$dir"
qm_start_program "$dir"
qm_wait "$dir" 60 "20 reports" 'len(reports_of(calls, 1)) >= 20'
qm_stop_program "$dir"
qm_expect_eq "exit code (logging off)" "$QM_EXIT" 0
[ ! -e "$dir/Quillmere.log" ] || qm_fail "a log file was written with LogConsole=No"
grep -q "UpdateVJD 1" "$dir/vJoyInterface.journal" || qm_fail "device 1 not fed with logging off"
qm_finish
