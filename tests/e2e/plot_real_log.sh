#!/usr/bin/env bash
# quillmere-plot.exe reads what the real program writes. The demo's flight is played under Wine
# and the program closed as a user closes it; then the plot program, started with no arguments
# from another folder, finds the Quillmere.log beside itself, writes Quillmere.html beside that,
# skips not one line, and draws every device, axis and button the log holds.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/program.sh"

dir=$(qm_program_case plot_real_log)
cp "$QM_BIN/quillmere-plot.exe" "$dir/"
cp "$QM_SOURCE/examples/Quillmere.ini" "$QM_SOURCE/examples/demo-flight" "$dir/"
qm_start_host "$dir" --scenario demo-flight --from-first-request
qm_watch_boxes "$dir" 0
qm_start_program "$dir"
# Device 1's hat is centred again 7.5 s into the flight: by then every kind of change line (axes,
# buttons, both kinds of hat, Off) is in the log.
qm_wait "$dir" 90 "device 1's hat centred after its turn" 'texts.count("Joy 1: POV1 = Off") >= 2'
qm_stop_program "$dir"
qm_expect_eq "exit code of Quillmere.exe" "$QM_EXIT" 0
qm_stop_host "$dir"

mkdir "$dir/elsewhere"
rc=0
(cd "$dir/elsewhere" && wine "$dir/quillmere-plot.exe" >out.txt 2>err.txt) || rc=$?
qm_expect_eq "exit code of quillmere-plot.exe" "$rc" 0
qm_expect_eq "lines it skipped (standard error)" "$(cat "$dir/elsewhere/err.txt")" ""
[ -s "$dir/Quillmere.html" ] || qm_fail "no Quillmere.html beside the log"
[ -e "$dir/elsewhere/Quillmere.html" ] && qm_fail "the page went to the current folder"

# What the page must show, worked out from the log itself: a panel per device with change lines,
# a line per axis that has any, a lane per button that was ever on.
qm_python "$dir" <<'PY'
import re, sys
from qm import log_texts
d = sys.argv[1]
texts, _ = log_texts(d + "/Quillmere.log")
page = open(d + "/Quillmere.html", encoding="latin-1").read()
change = re.compile(r"^Joy (\d+): (.+) = (\S+)$")
devices, axes, on = set(), set(), {}
changes = 0
for t in texts:
    m = change.match(t)
    if not m:
        continue
    changes += 1
    dev, label, value = int(m.group(1)), m.group(2), m.group(3)
    devices.add(dev)
    if label in "XYZRUVST":
        axes.add((dev, label))
    elif label.startswith("Btns"):
        on[(dev, label)] = on.get((dev, label), 0) | int(value[1:], 16)
lanes = sum(bin(bits).count("1") for bits in on.values())
found = {
    "panels": page.count('<section class="panel"'),
    "axis lines": page.count('class="axis-line"'),
    "lanes": page.count('<g class="lane"'),
}
expected = {"panels": len(devices), "axis lines": len(axes), "lanes": lanes}
print("expected", expected, "found", found, "changes", changes)
assert found == expected, (found, expected)
assert len(devices) == 2 and lanes > 0
assert '<b class="changes">%s</b>' % format(changes, ",") in page
assert '<b class="skipped">0</b>' in page
PY
qm_finish
