#!/usr/bin/env bash
# Part of the Wine tier's setup: a windowed program started the tier's one way (qm_start_gui) must
# begin as Windows starts one, with no console, so that its own AllocConsole succeeds. The program's
# log opens its console that way; a launcher that hands it one instead makes every test of the
# console fail three steps later for a reason none of them names. It must also hand the program's
# exit code back. Every Wine test requires this check to have passed.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program.sh"

dir=$(qm_case_dir gui_without_console)
cp "$QM_BIN/gui_probe.exe" "$dir/"
qm_start_gui "$dir" gui_probe.exe report.txt 7
qm_wait_pid "$QM_GUI_PID" 60 || qm_fail "gui_probe.exe did not end within 60 s"
report=$(tr -d '\r' <"$dir/report.txt" 2>/dev/null || true)
echo "gui_probe.exe: ${report:-no report}; exit code $QM_WAITED"
case "$report" in
"AllocConsole 1 error 0 window 1 "*) ;;
"AllocConsole 0 error "*)
    error=${report#AllocConsole 0 error }
    qm_fail "started with a console already: AllocConsole error ${error%% *}" ;;
"AllocConsole 1 "*) qm_fail "AllocConsole succeeded but no console window exists: $report" ;;
*) qm_fail "gui_probe.exe wrote no report (exit code $QM_WAITED)" ;;
esac
# 3 is the probe's own code for a failed AllocConsole, which is named above.
[ "$QM_WAITED" = 3 ] || qm_expect_eq "exit code handed back by the launcher" "$QM_WAITED" 7
qm_finish
