#!/usr/bin/env bash
# quillmere-plot as a user runs it: the default log beside the program and the page beside the
# log, a damaged log that still gives its page with a line on standard error per skipped line,
# and the exit codes of a missing log and a wrong command line.
#   cli.sh QUILLMERE_PLOT WORKDIR [QUILLMERE_PLOT_WITHOUT_SANITIZERS]
set -euo pipefail
plot=$1
work=$2
plain=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/app" "$work/elsewhere"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_eq() { [ "$2" == "$3" ] || fail "$1: got [$2], expected [$3]"; }

# No arguments: Quillmere.log beside the program, whatever the current folder.
cp "$plot" "$work/app/quillmere-plot"
cp "$here/sample.log" "$work/app/Quillmere.log"
rc=0
(cd "$work/elsewhere" && "$work/app/quillmere-plot" >out.txt 2>err.txt) || rc=$?
expect_eq "exit code, default files" "$rc" 0
[ -s "$work/app/Quillmere.html" ] || fail "no Quillmere.html beside the default log"
expect_eq "files written in the current folder" "$(ls "$work/elsewhere")" "$(printf 'err.txt\nout.txt')"
expect_eq "standard error, whole log" "$(cat "$work/elsewhere/err.txt")" ""
# Titled with the log's own name, as a double-click names it, never with the program's folder.
grep -q '<title>Quillmere.log - quillmere-plot</title>' "$work/app/Quillmere.html" || fail "the page's title is not the log's name"
grep -q '<h1>Quillmere.log</h1>' "$work/app/Quillmere.html" || fail "the page's header is not the log's name"
grep -q "$work/app" "$work/app/Quillmere.html" && fail "the page names the program's folder"

# A damaged log cut off mid-line: every good line counts, each bad one is named.
{
    head -c 2000 "$here/sample.log"
    printf 'garbage from elsewhere\n'
    printf '      999: Joy 1: X = 99999\r\n'
    printf '     1000: Joy 1: X = 5\r\n\n'
    printf '     1050: Joy 1: X = 1'
} >"$work/damaged.log"
rc=0
"$plot" "$work/damaged.log" >"$work/damaged.out" 2>"$work/damaged.err" || rc=$?
expect_eq "exit code, damaged log" "$rc" 0
[ -s "$work/damaged.html" ] || fail "no damaged.html beside the damaged log"
skipped=$(grep -c 'skipped' "$work/damaged.err" || true)
# The sample's part cut at 2000 bytes (its last line running on into the garbage), the value out
# of range, the cut last line: three lines skipped, one line each on standard error.
expect_eq "lines skipped" "$skipped" 3
expect_eq "lines on standard error" "$(wc -l <"$work/damaged.err")" 3
grep -q 'skipped: no stamp and no CR LF: ".*garbage from elsewhere"' "$work/damaged.err" || fail "garbage not named"
grep -q 'skipped: damaged change line: axis value' "$work/damaged.err" || fail "axis value 99999 not named"
grep -q 'skipped: last line cut off' "$work/damaged.err" || fail "cut last line not named"
grep -q "<b class=\"skipped\">$skipped</b>" "$work/damaged.html" || fail "the page does not say $skipped lines skipped"
grep -q '<section class="panel" data-device="1">' "$work/damaged.html" || fail "device 1 lost with the damage"

# Failures: a missing log (1), a page that would overwrite the log, an unknown option (2).
rc=0
"$plot" "$work/missing.log" >/dev/null 2>"$work/missing.err" || rc=$?
expect_eq "exit code, missing log" "$rc" 1
grep -q 'cannot read' "$work/missing.err" || fail "missing log not reported"
[ -e "$work/missing.html" ] && fail "a page written for a missing log"
rc=0
"$plot" "$work/damaged.log" -o "$work/damaged.log" >/dev/null 2>&1 || rc=$?
expect_eq "exit code, page over the log" "$rc" 2
# The page refused whenever it is the log, however the two are spelled: the log stays as it was
# and nothing else is written. Each case: a name for the log, and the -o that names it again.
mkdir -p "$work/same/sub"
cp "$here/sample.log" "$work/same/s1.log"
ln -s s1.log "$work/same/link.log"
ln "$work/same/s1.log" "$work/same/hard.log"
same_cases=(
    "./ spelling|s1.log|./s1.log"
    "absolute path|s1.log|$work/same/s1.log"
    "through a folder and back|s1.log|sub/../s1.log"
    "doubled slash|s1.log|.//s1.log"
    "symbolic link as the page|s1.log|link.log"
    "symbolic link as the log|link.log|s1.log"
    "hard link|hard.log|s1.log"
)
for c in "${same_cases[@]}"; do
    IFS='|' read -r what log page <<<"$c"
    rc=0
    (cd "$work/same" && "$plot" "$log" -o "$page" >out.txt 2>err.txt) || rc=$?
    expect_eq "exit code, page over the log ($what: $log -o $page)" "$rc" 2
    grep -q 'the page would overwrite the log' "$work/same/err.txt" || fail "$what: no message on standard error"
    cmp -s "$work/same/s1.log" "$here/sample.log" || fail "$what: the log was overwritten"
done
expect_eq "files in the folder after the refusals" "$(cd "$work/same" && ls)" \
    "$(printf 'err.txt\nhard.log\nlink.log\nout.txt\ns1.log\nsub')"
# A page that merely looks like the log (another file of the same name elsewhere) is written.
rc=0
(cd "$work/same" && "$plot" s1.log -o sub/s1.log >/dev/null 2>&1) || rc=$?
expect_eq "exit code, a page of the log's name in another folder" "$rc" 0
head -c 15 "$work/same/sub/s1.log" | grep -q '<!DOCTYPE html>' || fail "no page written to sub/s1.log"
cmp -s "$work/same/s1.log" "$here/sample.log" || fail "the log changed when the page went elsewhere"

# One error line of 5,000,000 quotes in a log of sixteen devices: the page stays small. The hover
# text is cut, with a mark saying so, and written once (the panels point to it).
huge_text=5000000
{
    printf '********* "Quillmere" Log file opened *********\r\n'
    for t in 0 50 100; do
        for d in $(seq 1 16); do printf '% 9d: Joy %d: X = %d\r\n\n' "$t" "$d" "$((t * d))"; done
    done
    printf '      120: Error 2 reported: '
    head -c "$huge_text" /dev/zero | tr '\0' '"'
    printf '\r\n      150: Joy 1: X = 7\r\n\n********* "Quillmere" Log file closed *********\r\n'
} >"$work/huge.log"
rc=0
"$plot" "$work/huge.log" >"$work/huge.out" 2>"$work/huge.err" || rc=$?
expect_eq "exit code, one huge error line" "$rc" 0
log_size=$(stat -c %s "$work/huge.log")
page_size=$(stat -c %s "$work/huge.html" 2>/dev/null || echo 0)
[ "$page_size" -gt 0 ] && [ "$page_size" -lt 200000 ] ||
    fail "page of a $log_size-byte log with one huge error line: $page_size bytes, expected under 200000"
expect_eq "panels of the huge log's page" "$(grep -o '<section class="panel"' "$work/huge.html" | wc -l)" 16
expect_eq "the error's hover text, cut and marked" \
    "$(grep -o "0.120 s: Error 2 reported: \(&quot;\)*" "$work/huge.html" | head -1 | grep -o '&quot;' | wc -l)" \
    "$((300 - 18))"
expect_eq "cut marks on the page (the text is written once)" \
    "$(grep -o "\[\.\.\. cut: $((huge_text + 18)) characters in all\]" "$work/huge.html" | wc -l)" 1
expect_eq "panel lines pointing to the error's mark" \
    "$(grep -o 'error at 0.120 s: its text is on the red mark above the panels' "$work/huge.html" | wc -l)" 16

# A log the tool cannot hold ends with exit code 1 and a message: one past the size it reads (a
# sparse file: nothing is read), a device that never ends, and memory that runs out (the build
# without sanitizers, under a limit on its address space, as a 32-bit process has one).
truncate -s $((1024 * 1024 * 1024 + 1)) "$work/big.log"
for c in "one byte past 1 GiB|$work/big.log|$work/big.html" "/dev/zero|/dev/zero|$work/zero.html"; do
    IFS='|' read -r what log page <<<"$c"
    rc=0
    "$plot" "$log" -o "$page" >/dev/null 2>"$work/limit.err" || rc=$?
    expect_eq "exit code, $what" "$rc" 1
    grep -q "cannot read $log: it is larger than the 1024 MiB this tool reads" "$work/limit.err" ||
        fail "$what: no message saying so: $(head -c 300 "$work/limit.err")"
    [ -e "$page" ] && fail "$what: a page was written"
done
rm -f "$work/big.log"
if [ -n "$plain" ]; then
    # 100 MB of log under a 160 MiB address space: the text is read, and the run's copy of the
    # error's text finds no room.
    {
        printf '********* "Quillmere" Log file opened *********\r\n      120: Error 2 reported: '
        head -c 100000000 /dev/zero | tr '\0' 'x'
        printf '\r\n'
    } >"$work/nomem.log"
    rc=0
    (ulimit -v 163840 && "$plain" "$work/nomem.log" >/dev/null 2>"$work/nomem.err") || rc=$?
    expect_eq "exit code, memory running out" "$rc" 1
    grep -q "not enough memory to draw $work/nomem.log: no page written" "$work/nomem.err" ||
        fail "memory running out: no message saying so: $(head -c 300 "$work/nomem.err")"
    [ -e "$work/nomem.html" ] && fail "memory running out: a page was written"
    rm -f "$work/nomem.log"
fi

rc=0
"$plot" --frobnicate >/dev/null 2>&1 || rc=$?
expect_eq "exit code, unknown option" "$rc" 2

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
