#!/usr/bin/env bash
# Started without the simulator: one warning box, exit code 0 once it is answered, no device
# acquired.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_no_simulator)
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_watch_boxes "$dir" 20
qm_start_program "$dir"
qm_wait_program
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_eq "boxes" "$(tr -d '\r' <"$dir/boxes.txt")" "Error: Not able to find FS: please run it first"
if [ -f "$dir/vJoyInterface.journal" ] && grep -q AcquireVJD "$dir/vJoyInterface.journal"; then
    qm_fail "a device was acquired: $(cat "$dir/vJoyInterface.journal")"
fi
grep -q "Error: Not able to find FS: please run it first" "$dir/Quillmere.log" || qm_fail "the report is not in the log"
qm_expect_eq "closing banners" "$(grep -c 'Log file closed' "$dir/Quillmere.log")" 1
qm_finish
