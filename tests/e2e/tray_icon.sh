#!/usr/bin/env bash
# [Options] TrayIcon=Yes under Wine: the icon is in the notification area while the program runs;
# a save without the key removes it while the program runs on (its window still there), one with
# the key adds it back. Its menu, opened as the notification area opens it (the icon's callback
# message with WM_RBUTTONUP) and driven by its access keys: "Check configuration" runs
# quillmere-check.exe beside the program, whose report lands beside the configuration and is
# opened in Notepad; "Hide console" and "Show console" hide and show the console's window; "Exit"
# ends the program the orderly way (closing banner, devices given back twice), after which the
# icon is gone. A picture of the open menu is left as tray-menu.png in the case's folder (the one
# in examples/ is such a picture).
#
# Wine has no Shell_NotifyIconGetRect (E_NOTIMPL); `wintest tray-icon` then asks with NIM_MODIFY
# of no field, which fails when there is no such icon. Wine also drops a window's icons when the
# window goes, so the end's check holds with or without the program's own removal; that removal,
# before the window goes and before the system is answered, is held by the unit tests
# (shell_tray_test.cpp), and the save's removal here is the program's alone.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

# The icon's callback message and id (src/shell/shell_internal.h: WM_APP + 2, 1).
callback=0x8002
icon_id=1

# Windows opens .txt and .log files with Notepad. Wine's default registry knows neither extension
# (it does know .ini), so the shell's "open" of the check's report would fail with error 31: the
# prefix gets the association Windows has.
wine reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null 2>&1 || qm_fail "could not associate .txt with Notepad"
wine reg add 'HKCR\.log' /ve /d txtfile /f >/dev/null 2>&1 || qm_fail "could not associate .log with Notepad"

dir=$(qm_program_case tray_icon)
cp "$QM_BIN/quillmere-check.exe" "$dir/"
# The console away from the top left corner, where Wine's stand-alone tray window sits.
body='[Joystick1]\r\nX=3000,-2,0,-16384,16383\r\n[Logging]\r\nConsoleWindow=200,60,880,440\r\n'
with_icon="$body"'[Options]\r\nTrayIcon=Yes\r\n'
# shellcheck disable=SC2059  # the texts are the formats
printf "$with_icon" >"$dir/Quillmere.ini"
qm_start_host "$dir"
qm_watch_boxes "$dir" 300
qm_start_program "$dir"
qm_wait "$dir" 60 "the first change line" '"Joy 1: X = 0" in texts'
window=$(cd "$dir" && wine wintest.exe find-window Quillmere | tr -d '\r')
[ -n "$window" ] || qm_fail "no Quillmere window"

tray_icon() { (cd "$dir" && wine wintest.exe tray-icon "$window" "$icon_id" 2>/dev/null | tr -d '\r') || true; }
# wait_tray_icon present|absent SECONDS: polls until the icon is, or is not, there.
wait_tray_icon() {
    local deadline=$((SECONDS + $2))
    while [ "$(tray_icon)" != "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
# wait_shown shown|hidden CLASS SECONDS
wait_shown() {
    local deadline=$((SECONDS + $3))
    while [ "$( (cd "$dir" && wine wintest.exe window-shown "$2") | tr -d '\r')" != "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
open_menu() {
    (cd "$dir" && wine wintest.exe open-tray-menu "$window" "$icon_id" "$callback") >/dev/null ||
        qm_fail "no menu after a right click on the icon ($1)"
}
choose() {
    (cd "$dir" && wine wintest.exe menu-key "$1") || qm_fail "the menu did not close on its access key $1 ($2)"
}

wait_tray_icon present 60 || qm_fail "no icon in the notification area while the program runs"

# A save takes the key away, then brings it back: the icon goes and comes while the program runs.
# shellcheck disable=SC2059
printf "$body" | qm_write_file "$dir/Quillmere.ini"
wait_tray_icon absent 60 || qm_fail "the icon stayed after a save took TrayIcon away"
qm_expect_running "after the save without TrayIcon"
# shellcheck disable=SC2059
printf "$with_icon" | qm_write_file "$dir/Quillmere.ini"
wait_tray_icon present 60 || qm_fail "no icon after a save put TrayIcon back"

# Check configuration, with a picture of the menu before the key is pressed.
open_menu "to check the configuration"
sleep 1  # lets the menu paint before its picture is taken; nothing here is timed
(cd "$dir" && wine wintest.exe screenshot tray-menu.bmp '#32768' __winex11_standalone_tray WineConsoleClass) \
    >/dev/null || qm_fail "no picture of the menu"
python3 "$QM_SOURCE/tests/e2e/lib/bmp_png.py" "$dir/tray-menu.bmp" "$dir/tray-menu.png" ||
    qm_fail "the picture of the menu did not convert"
choose k "Check configuration"
deadline=$((SECONDS + 60))
until grep -q '^  exit code' "$dir/Quillmere-check.txt" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { qm_fail "no whole report in Quillmere-check.txt after 60 s"; break; }
    sleep 0.2
done
(cd "$dir" && wine wintest.exe wait Notepad 60) || qm_fail "the report was not opened: no Notepad window"
# The report is the checker's own output for the file, as a user gets it in a command prompt.
(cd "$dir" && wine quillmere-check.exe "$(qm_winpath "$dir/Quillmere.ini")" >expected-check.txt) || true
qm_expect_file_eq "the check's report" "$dir/Quillmere-check.txt" "$dir/expected-check.txt"
# The program the menu belongs to holds device 1: the check sees it fed by that program, no finding.
pid=$(cd "$dir" && wine wintest.exe find-pid Quillmere.exe | tr -d '\r') || qm_fail "no process Quillmere.exe"
grep -q "^  device 1: fed by the running Quillmere (process $pid); " "$dir/Quillmere-check.txt" ||
    qm_fail "the check's report does not say device 1 is fed by the running Quillmere (process $pid)"
grep -q '^  exit code 0' "$dir/Quillmere-check.txt" || qm_fail "the check's report does not end with exit code 0"
(cd "$dir" && wine wintest.exe close Notepad) || true

# Hide the console, then show it again; the program feeds on meanwhile.
open_menu "to hide the console"
choose h "Hide console"
wait_shown hidden WineConsoleClass 60 || qm_fail "the console's window stayed shown"
open_menu "to show the console"
choose s "Show console"
wait_shown shown WineConsoleClass 60 || qm_fail "the console's window stayed hidden"
qm_expect_running "after the console was hidden and shown"

# Exit: the orderly close.
open_menu "to exit"
choose x "Exit"
qm_wait_program
qm_expect_eq "exit code" "$QM_EXIT" 0
qm_expect_eq "closing banners in the log" "$(grep -c 'Log file closed' "$dir/Quillmere.log")" 1
qm_expect_eq "the driver's last calls" \
    "$(tail -n 2 "$dir/vJoyInterface.journal" | awk '{ printf "%s %s; ", $2, $3 }')" "RelinquishVJD 1; RelinquishVJD 1; "
wait_tray_icon absent 30 || qm_fail "the icon outlived the program"
qm_expect_no_boxes "$dir"
qm_finish
