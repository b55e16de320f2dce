#!/usr/bin/env bash
# One copy per folder: a second start of the same Quillmere.exe while the first runs shows one
# box, "Quillmere is already running from this folder", ends with exit code 0, and leaves the
# first copy's devices, configuration and log alone. Then, with the first gone, a start runs.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_one_copy)
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
cp "$dir/Quillmere.ini" "$dir/ini.before"
qm_start_host "$dir"
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "the first change line" '"Joy 1: X = 0" in texts'
first=$QM_PROGRAM_PID

# The second copy: the first's window is there already, so the start returns at once; the
# copy ends by itself once the watcher has answered its box.
qm_start_program "$dir"
qm_wait_program
qm_expect_eq "exit code of the second copy" "$QM_EXIT" 0
QM_PROGRAM_PID=$first
qm_expect_running "when the second copy ended"
qm_expect_eq "boxes" "$(tr -d '\r' <"$dir/boxes.txt")" "Quillmere is already running from this folder"
qm_expect_file_eq "the configuration while both ran" "$dir/Quillmere.ini" "$dir/ini.before"
# The first copy still feeds and still writes its own log, which the second never opened.
fed=$(grep -c '^[0-9]* UpdateVJD 1 ' "$dir/vJoyInterface.journal")
qm_wait "$dir" 60 "feeding to go on" "len(reports_of(calls, 1)) > $fed"
qm_stop_program "$dir"
qm_expect_eq "exit code of the first copy" "$QM_EXIT" 0
qm_expect_eq "opening banners in the log" "$(grep -c 'Log file opened' "$dir/Quillmere.log")" 1
qm_expect_eq "the log's first line" "$(head -n 1 "$dir/Quillmere.log" | tr -d '\r')" \
    '********* "Quillmere" Log file opened *********'
qm_expect_eq "closing banners in the log" "$(grep -c 'Log file closed' "$dir/Quillmere.log")" 1
# Each run primes each device once: a second run would have reset device 1 again.
qm_expect_eq "device resets" "$(grep -c '^[0-9]* ResetVJD 1 ' "$dir/vJoyInterface.journal")" 1

# The mark goes with the first copy: the next start runs.
qm_start_program "$dir"
qm_wait "$dir" 60 "the next run's reset of device 1" 'len([c for c in calls if c[1] == "ResetVJD"]) == 2'
qm_stop_program "$dir"
qm_expect_eq "exit code of the start after" "$QM_EXIT" 0
qm_expect_eq "boxes after all" "$(tr -d '\r' <"$dir/boxes.txt")" "Quillmere is already running from this folder"
qm_finish
