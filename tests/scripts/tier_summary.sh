#!/usr/bin/env bash
# scripts/test.sh's closing summary (scripts/lib/tiers.sh) over stand-in tiers, each standing for
# one way a tier can end: whole and passed, failed, left out in part by its own word or by ctest
# skipping one of its tests, and a failure in a part-run tier. Every line must say what happened;
# none may call a tier that left anything out PASSED.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/tiers.sh"

# A stand-in ctest: writes the JUnit file ctest would for one passed test, one that skipped itself
# with its reason, and one not run for a failed fixture; exits with CTEST_RC.
ctest() {
    local junit=
    while [ $# -gt 0 ]; do
        [ "$1" = --output-junit ] && junit=$2
        shift
    done
    cat >"$junit" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="stand-in" tests="3" failures="0" disabled="0" skipped="2">
	<testcase name="wine.program_feed" classname="wine.program_feed" time="1" status="run">
		<system-out>all checks passed
</system-out>
	</testcase>
	<testcase name="wine.cross.program_feed_simhost32" classname="x" time="0" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>skipped: this machine cannot run 32-bit code
</system-out>
	</testcase>
	<testcase name="wine.after_a_failed_setup" classname="y" time="0" status="notrun">
		<skipped message="Fixture dependency failed"/>
		<system-out>Failed test dependencies: wine.setup</system-out>
	</testcase>
</testsuite>
XML
    return "${CTEST_RC:-0}"
}

whole() { true; }
broken() { false; }
part_run() {
    qm_tier_skipped "this machine cannot run 32-bit code; ran only the zip's checks"
    true
}
part_run_broken() {
    qm_tier_skipped "this machine cannot run 32-bit code; ran only the zip's checks"
    false
}
ctest_left_one_out() { CTEST_RC=0 qm_tier_ctest --preset win64; }
ctest_failed_and_left_one_out() { CTEST_RC=8 qm_tier_ctest --preset win64; }

{
    qm_run_tier whole "whole"
    qm_run_tier broken "broken"
    qm_run_tier part_run "part run"
    qm_run_tier part_run_broken "part run, broken"
    qm_run_tier ctest_left_one_out "ctest left one out"
    qm_run_tier ctest_failed_and_left_one_out "ctest failed, left one out"
} >/dev/null
summary_rc=0
summary=$(qm_tier_summary) || summary_rc=$?

expected="== every tier
PASSED  whole (T s)
FAILED  broken (exit code 1, T s)
SKIPPED part run (this machine cannot run 32-bit code; ran only the zip's checks: passed, T s)
FAILED  part run, broken (exit code 1, T s; besides, this machine cannot run 32-bit code; ran only the zip's checks)
SKIPPED ctest left one out (left out wine.cross.program_feed_simhost32 (this machine cannot run 32-bit code); ran the rest: passed, T s)
FAILED  ctest failed, left one out (exit code 8, T s; besides, left out wine.cross.program_feed_simhost32 (this machine cannot run 32-bit code); ran the rest)
2 tier(s) skipped in whole or in part
3 tier(s) failed"
actual=$(sed -E 's/[0-9]+ s([;)])/T s\1/' <<<"$summary")

failures=0
if [ "$actual" != "$expected" ]; then
    echo "the summary differs; expected:"
    echo "$expected"
    echo "actual:"
    echo "$actual"
    diff <(echo "$expected") <(echo "$actual") || true
    failures=$((failures + 1))
fi
if [ "$summary_rc" -ne 1 ]; then
    echo "the summary returned $summary_rc with failed tiers, expected 1"
    failures=$((failures + 1))
fi

# Without a failed tier the summary passes, skips or not.
QM_TIER_LINES=() QM_TIERS_FAILED=0 QM_TIERS_SKIPPED=0
{
    qm_run_tier whole "whole"
    qm_run_tier part_run "part run"
} >/dev/null
if ! qm_tier_summary >/dev/null; then
    echo "the summary failed with no failed tier"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
