#!/usr/bin/env bash
# The first row of the troubleshooting table: the driver library beside the program is of the
# other bitness. The program must say so (error 193) right before the vJoyEnabled message, and
# carry on as without a driver.
#   driver_other_bitness.sh OTHER_BIN BIN_DIR STATE_DIR
# Exit code 77 (skipped) when the other build's stand-in library is not there, or where this
# build's programs cannot run (a 32-bit build on a machine without 32-bit support).
set -euo pipefail
other=${1:?the other build\'s bin folder}
shift
lib=$(cd "$(dirname "$0")/../lib" && pwd)
if [ ! -f "$other/vJoyInterface.dll" ]; then
    echo "skipped: no $other/vJoyInterface.dll; build the other Windows preset first"
    exit 77
fi
pair=$(python3 "$lib/pe_machine.py" --differ "$1/Quillmere.exe" "$other/vJoyInterface.dll")
read -r own theirs <<<"$pair"
# shellcheck source=scripts/lib/ensure-packages.sh
source "$lib/../../../scripts/lib/ensure-packages.sh"
if [ "$own" = x86 ] && ! qm_runs_32bit_code; then
    echo "skipped: this machine cannot run 32-bit code"
    exit 77
fi
echo "Quillmere.exe ($own) beside vJoyInterface.dll ($theirs)"
other=$(cd "$other" && pwd)

source "$lib/common.sh"
source "$lib/program.sh"

case $own in
x64) needs="a 64-bit program needs the x64 library" ;;
*) needs="a 32-bit program needs the x86 library" ;;
esac
expected="vJoyInterface.dll not loaded: error 193, the library is of the other bitness ($needs)"

dir=$(qm_program_case driver_other_bitness)
cp "$other/vJoyInterface.dll" "$dir/vJoyInterface.dll"
printf '[Joystick1]\nX=3000,-2,0,-16384,16383\n' >"$dir/Quillmere.ini"
qm_start_host "$dir"
qm_watch_boxes "$dir" 90
qm_start_program "$dir"
qm_wait "$dir" 60 "the first change line" '"Joy 1: X = 0" in texts'
qm_expect_running "beside a library of the other bitness"
qm_stop_program "$dir"
qm_expect_eq "exit code" "$QM_EXIT" 0
# The two lines, in this order, once each, and nothing between them.
qm_expect_eq "the reason and the vJoyEnabled message" \
    "$(grep -A1 'not loaded' "$dir/Quillmere.log" | sed 's/^ *[0-9]*: //' | tr -d '\r')" \
    "$expected
Function vJoyEnabled Failed - make sure that vJoy is installed and enabled"
qm_expect_eq "reason lines" "$(grep -c 'not loaded' "$dir/Quillmere.log")" 1
[ ! -e "$dir/vJoyInterface.journal" ] || qm_fail "the other bitness's library ran: $(head -3 "$dir/vJoyInterface.journal")"
qm_expect_no_boxes "$dir"
qm_finish
