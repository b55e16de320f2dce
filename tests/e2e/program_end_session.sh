#!/usr/bin/env bash
# Log-off and shut-down: the session's end reaches the program's window as WM_QUERYENDSESSION and
# WM_ENDSESSION (here from `wineboot --end-session`, which sends both to every top-level window).
# The program agrees, then ends the orderly way before the system would end it: the device given
# back, the closing banner written and the link's global atom deleted, which the system would
# otherwise keep after the process has gone.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case program_end_session)
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_start_host "$dir"
qm_watch_boxes "$dir" 120
qm_start_program "$dir"
qm_wait "$dir" 60 "the first change line" '"Joy 1: X = 0" in texts'
pid=$(cd "$dir" && wine wintest.exe find-pid Quillmere.exe | tr -d '\r')
atom=$(printf 'FsasmLib:IPC:%X:1' "$pid")
(cd "$dir" && wine wintest.exe find-atom "$atom" >/dev/null) || qm_fail "no atom $atom while the program feeds"

timeout 120 wine wineboot --end-session || qm_fail "wineboot --end-session failed (exit $?)"
qm_wait_program
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_eq "closing banners in the log" "$(grep -c 'Log file closed' "$dir/Quillmere.log")" 1
# Given back as a close gives it back: twice, as the last calls the driver sees.
qm_expect_eq "the driver's last calls" \
    "$(tail -n 2 "$dir/vJoyInterface.journal" | awk '{ printf "%s %s; ", $2, $3 }')" "RelinquishVJD 1; RelinquishVJD 1; "
if (cd "$dir" && wine wintest.exe find-atom "$atom" >/dev/null 2>&1); then
    qm_fail "the atom $atom outlived the program"
fi
qm_expect_no_boxes "$dir"
qm_finish
