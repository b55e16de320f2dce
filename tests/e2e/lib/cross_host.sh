#!/usr/bin/env bash
# A cross case that real machines meet: a test of this build's program, with the driver library of
# its own bitness, run against the stand-in simulator of the other build (a 32-bit program beside
# a 64-bit simulator, or the reverse). The link between the two is a registered message, a global
# atom and a named mapping, none of which may depend on either side's pointer size.
#   cross_host.sh OTHER_BIN TEST_SCRIPT BIN_DIR STATE_DIR
# Exit code 77 (skipped) when the other build is not there (scripts/test.sh builds both first), or
# where no 32-bit program can run.
set -euo pipefail
other=${1:?the other build\'s bin folder}
script=${2:?test script}
shift 2
lib=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$other/simhost.exe" ]; then
    echo "skipped: no $other/simhost.exe; build the other Windows preset first"
    exit 77
fi
# One side is 32-bit, whichever this build is.
# shellcheck source=scripts/lib/ensure-packages.sh
source "$lib/../../../scripts/lib/ensure-packages.sh"
if ! qm_runs_32bit_code; then
    echo "skipped: this machine cannot run 32-bit code"
    exit 77
fi
pair=$(python3 "$lib/pe_machine.py" --differ "$1/Quillmere.exe" "$other/simhost.exe")
read -r own host <<<"$pair"
echo "Quillmere.exe ($own) against simhost.exe ($host)"
QM_HOST_BIN=$(cd "$other" && pwd) exec bash "$lib/../$script" "$@"
