# The skeleton of a measuring run under Wine (scripts/console-load.sh, soak.sh, latency.sh): a
# run folder with the built programs, the stand-in simulator playing a scenario, the box watcher
# answering at once, the program; then an end to all three and the figures worked out in Python
# over the run's files, with tests/e2e/lib/qm.py at hand. The programs are started and stopped by
# the Wine tier's own helpers through scripts/lib/wine-run.sh. Sourced; the caller has set
# `set -euo pipefail` and stands in the repository's root.
#
#   qm_measure_begin NAME     run folder build/win64/NAME/run, programs from $QM_BIN
#                             (default build/win64/bin, built first); the caller then lays out
#                             Quillmere.ini and its scenario there
#   qm_measure_start SCENARIO host, box watcher and program
#   ...                       the caller waits or samples while the program runs
#   qm_measure_stop           ends them; QM_MEASURE_CODE is the program's exit code (-1: it was
#                             still running when given up on, already a failure); a warning box
#                             counts as a failure of the run
#   qm_measure_report ARGS... <<'PY'   the figures: Python on standard input, in the run folder

# shellcheck source=scripts/lib/wine-run.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh"

qm_measure_begin() {
    qm_wine_run_begin "$1"
}

qm_measure_start() {
    qm_start_host "$QM_RUN" --scenario "$1" >/dev/null
    qm_watch_boxes "$QM_RUN" 0
    qm_start_program "$QM_RUN" >/dev/null
}

qm_measure_stop() {
    qm_stop_program "$QM_RUN" >/dev/null
    QM_MEASURE_CODE=$QM_EXIT
    [ "$QM_MEASURE_CODE" != timeout ] || QM_MEASURE_CODE=-1
    qm_stop_host "$QM_RUN" >/dev/null
    # Every run measures a steady feed: a box means it went wrong, and its figures would not be
    # the feed's.
    qm_expect_no_boxes "$QM_RUN"
}

qm_measure_report() {
    PYTHONPATH="$QM_ROOT/tests/e2e/lib" python3 - "$@"
}
