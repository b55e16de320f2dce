# The tiers of scripts/test.sh and its closing summary. Each tier runs in a subshell of its own
# with `set -e` in force there (a failing command ends that tier only) and ends with a line saying
# how it went: PASSED, FAILED, or SKIPPED where it left out any part of itself, with what it left
# out and why, so that the summary never calls a tier passed that did not run whole. A failure in
# what did run is FAILED all the same. Sourced by scripts/test.sh, and by the test of this file.

QM_TIER_LINES=()
QM_TIERS_FAILED=0
QM_TIERS_SKIPPED=0

# qm_tier_skipped WHAT: said by a tier that leaves out part of itself (or all of it): why, and
# what it ran instead, e.g. "this machine cannot run 32-bit code; ran only the zip's checks".
qm_tier_skipped() {
    echo "SKIPPED: $1"
    printf '%s\n' "$1" >>"$QM_TIER_SKIPS"
}

# qm_tier_ctest ARGS...: runs `ctest ARGS...` for a tier, passing on its exit code; each test that
# skipped itself (exit code 77, SKIP_RETURN_CODE: the machine lacks what it needs) is a part the
# tier left out, said with the reason the test printed ("skipped: REASON").
qm_tier_ctest() {
    local junit rc=0 left_out
    junit=$(mktemp)
    ctest "$@" --output-junit "$junit" || rc=$?
    left_out=$(python3 - "$junit" <<'PY'
import sys
import xml.etree.ElementTree as ET
try:
    cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
except (OSError, ET.ParseError):
    cases = []
by_reason = {}
for case in cases:
    skipped = case.find("skipped")
    if skipped is None or not skipped.get("message", "").startswith("SKIP_RETURN_CODE"):
        continue
    out = (case.findtext("system-out") or "").splitlines()
    said = [line.split(":", 1)[1].strip() for line in out if line.lower().startswith("skipped:")]
    by_reason.setdefault(said[0] if said else "no reason given", []).append(case.get("name"))
for reason, names in by_reason.items():
    print("left out %s (%s); ran the rest" % (", ".join(names), reason))
PY
    )
    rm -f "$junit"
    while IFS= read -r line; do
        [ -z "$line" ] || qm_tier_skipped "$line"
    done <<<"$left_out"
    return "$rc"
}

# qm_run_tier FUNCTION TITLE: runs one tier and notes how it went.
qm_run_tier() {
    local rc=0 started=$SECONDS skipped took
    echo "== $2"
    QM_TIER_SKIPS=$(mktemp)
    set +e
    (set -e; "$1")
    rc=$?
    set -e
    skipped=$(sed -e '/^$/d' "$QM_TIER_SKIPS" | paste -sd '|' | sed 's/|/; /g')
    rm -f "$QM_TIER_SKIPS"
    took="$((SECONDS - started)) s"
    if [ "$rc" -ne 0 ]; then
        QM_TIER_LINES+=("FAILED  $2 (exit code $rc, $took${skipped:+; besides, $skipped})")
        QM_TIERS_FAILED=$((QM_TIERS_FAILED + 1))
    elif [ -n "$skipped" ]; then
        QM_TIER_LINES+=("SKIPPED $2 ($skipped: passed, $took)")
        QM_TIERS_SKIPPED=$((QM_TIERS_SKIPPED + 1))
    else
        QM_TIER_LINES+=("PASSED  $2 ($took)")
    fi
    echo "${QM_TIER_LINES[-1]}"
}

# qm_tier_summary: every tier's line again; fails if any tier failed.
qm_tier_summary() {
    echo "== every tier"
    printf '%s\n' "${QM_TIER_LINES[@]}"
    if [ "$QM_TIERS_SKIPPED" -ne 0 ]; then
        echo "$QM_TIERS_SKIPPED tier(s) skipped in whole or in part"
    fi
    if [ "$QM_TIERS_FAILED" -ne 0 ]; then
        echo "$QM_TIERS_FAILED tier(s) failed"
        return 1
    fi
}
