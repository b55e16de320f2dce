#!/usr/bin/env bash
# Runs the whole Wine tier RUNS times (default 5) while a background load keeps every core busy,
# then prints a table: test, runs, failures, skips, slowest time. A test that passes only on a quiet
# machine fails here. The load is started and ended by this script; nothing is left running.
#   scripts/stress-e2e.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/stress-e2e.sh [RUNS]" >&2; exit 2; }

# shellcheck source=scripts/lib/ensure-packages.sh
source scripts/lib/ensure-packages.sh
ensure_packages stress-ng
# shellcheck source=scripts/lib/build.sh
source scripts/lib/build.sh
qm_build_wine_tier win64

results=$(pwd)/build/win64/stress
rm -rf "$results"
mkdir -p "$results"

load_pid=
end_load() {
    if [ -n "$load_pid" ]; then
        kill "$load_pid" 2>/dev/null || true
        wait "$load_pid" 2>/dev/null || true
        load_pid=
    fi
}
trap end_load EXIT
# One CPU hog per core, for as long as the runs take; stress-ng ends its workers when it is ended.
stress-ng --cpu "$(nproc)" --quiet &
load_pid=$!

failed_runs=0
for run in $(seq "$runs"); do
    echo "== run $run of $runs, $(nproc) cores loaded"
    if ! ctest --preset win64 --output-on-failure --output-junit "$results/run$run.xml" \
        >"$results/run$run.log" 2>&1; then
        failed_runs=$((failed_runs + 1))
        grep -E 'Failed|FAIL' "$results/run$run.log" | head -20 || true
    fi
    tail -n 1 "$results/run$run.log"
done
end_load

python3 - "$results" "$runs" <<'PY'
import glob, sys
import xml.etree.ElementTree as ET
table = {}
for path in sorted(glob.glob(sys.argv[1] + "/run*.xml")):
    for case in ET.parse(path).getroot().iter("testcase"):
        row = table.setdefault(case.get("name"), [0, 0, 0, 0.0])
        row[0] += 1
        # A test that skipped itself (exit code 77: the machine lacks what it needs) neither
        # passed nor failed; it is counted apart, so the failures stay failures.
        if case.find("skipped") is not None:
            row[2] += 1
        elif case.find("failure") is not None or case.get("status") not in (None, "run"):
            row[1] += 1
        row[3] = max(row[3], float(case.get("time", "0")))
print("%-36s %5s %9s %8s %11s" % ("test", "runs", "failures", "skipped", "slowest s"))
for name in sorted(table):
    runs, failures, skipped, slowest = table[name]
    print("%-36s %5d %9d %8d %11.1f" % (name, runs, failures, skipped, slowest))
print("%d runs of the Wine tier under load, %d failures in all, %d skipped" % (
    int(sys.argv[2]), sum(r[1] for r in table.values()), sum(r[2] for r in table.values())))
PY
[ "$failed_runs" -eq 0 ]
