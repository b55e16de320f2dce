#!/usr/bin/env bash
# The chart in a real browser: quillmere-plot draws a log of tests/plot/ (sample.log unless named),
# headless Chromium parses the page (--dump-dom) and takes its picture (--screenshot), and
# check_render.py counts the panels, axis lines, hats, button lanes, error marks and timing panels
# in the browser's DOM and looks for each kind of series in the picture. Leaves NAME.html and
# NAME.png in WORKDIR, NAME being the log's name without its extension.
#   render_chart.sh QUILLMERE_PLOT WORKDIR [LOG PANELS AXES HATS LANES ERRORS TIMING [FOLDER TEXT...]]
# With FOLDER the log is drawn from a copy in WORKDIR/FOLDER, named FOLDER/LOG in the page's
# header, and each TEXT must stand in the browser's DOM as text: the browser read the page's bytes
# as the characters they stand for.
set -euo pipefail
plot=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# What tests/plot/make_sample.py says the sample holds, unless another log and its counts are named.
log=${3:-sample.log}
expected=("${@:4:6}")
[ "$#" -gt 2 ] || expected=(2 3 3 5 2 0)
[ "${#expected[@]}" -eq 6 ] || { echo "render_chart: a named log needs its six counts"; exit 2; }
folder=${10:-}
texts=("${@:11}")
name=${log%.*}
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "render_chart: chromium is not installed (scripts/test.sh installs it)"; exit 1; }

rm -rf "$work"
mkdir -p "$work/profile"
# From the fixture's folder, so the page's header names the log as a user would see it.
if [ -z "$folder" ]; then
    (cd "$here" && "$plot" "$log" -o "$work/$name.html")
else
    mkdir -p "$work/$folder"
    cp "$here/$log" "$work/$folder/"
    (cd "$work" && "$plot" "$folder/$log" -o "$work/$name.html")
fi

# The browser runs in a process group of its own, so whatever it starts ends with it, however
# this script ends. As root it needs --no-sandbox; its profile lives in WORKDIR, not in $HOME.
group=""
finish() {
    if [ -n "$group" ] && kill -0 -- "-$group" 2>/dev/null; then
        kill -TERM -- "-$group" 2>/dev/null || true
        sleep 1
        kill -KILL -- "-$group" 2>/dev/null || true
    fi
}
trap finish EXIT
browse() {  # browse OUTPUT ARGS...: one headless run, up to 90 s
    local out=$1
    shift
    local flags=(--headless --disable-gpu --hide-scrollbars --no-first-run --user-data-dir="$work/profile")
    [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
    setsid "$browser" "${flags[@]}" "$@" >"$out" 2>"$out.stderr" &
    group=$!
    local waited=0
    while kill -0 "$group" 2>/dev/null; do
        if [ "$waited" -ge 900 ]; then
            echo "render_chart: chromium did not finish within 90 s"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$group" || { echo "render_chart: chromium failed:"; tail -5 "$out.stderr"; exit 1; }
    finish
    group=""
}
page="file://$work/$name.html"
browse "$work/dom.html" --dump-dom "$page"
browse "$work/screenshot.log" --screenshot="$work/$name.png" --window-size=1140,720 "$page"
[ -s "$work/$name.png" ] || { echo "render_chart: no screenshot"; exit 1; }

python3 "$here/check_render.py" "$work/dom.html" "$work/$name.png" "${expected[@]}" "${texts[@]}"
