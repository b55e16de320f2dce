#!/usr/bin/env bash
# Log-off and shut-down: the session's end reaches the program's window as WM_QUERYENDSESSION and
# WM_ENDSESSION, sent here as the system sends them to each top-level window. (Wine's `wineboot
# --end-session` sends them to every window of the prefix, the stand-in simulator's too, which
# may then be gone before the program's turn: a send to it fails and its box comes up, as it
# should, but the test would show that race rather than the end.) The program agrees, then ends
# by itself the orderly way: the device given back, the closing banner written and the link's
# global atom deleted, which the system would otherwise keep after the process has gone.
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

agreed=$(cd "$dir" && wine wintest.exe end-session Quillmere | tr -d '\r') || qm_fail "the session's end was not delivered"
qm_expect_eq "the answer to WM_QUERYENDSESSION" "$agreed" "agreed 1"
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
