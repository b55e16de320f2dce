#!/usr/bin/env bash
# quillmere-plot.exe refuses a page that is the log itself however the user spells it: on Windows
# a name in another letter case, a full path with its drive, "./" or a way through another folder
# all name one file. The refusal is exit code 2 with a message, and the log stays as it was; a
# page in another folder under the log's own name is still written.
source "$(dirname "$0")/lib/common.sh"

dir=$(qm_case_dir plot_same_file)
mkdir -p "$dir/sub"
cd "$dir"
full=$(qm_winpath "$dir/s1.log")

cases=(
    "another letter case|s1.log|S1.LOG"
    "the log in capitals, the page as written|S1.LOG|s1.log"
    "one letter|s1.log|s1.Log"
    "./ spelling|s1.log|.\\s1.log"
    "full path with its drive|s1.log|$full"
    "full path in another case|s1.log|${full^^}"
    "through a folder and back|s1.log|sub\\..\\S1.log"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what log page <<<"$c"
    cp "$QM_SOURCE/tests/plot/sample.log" "$dir/s1.log"
    rc=0
    wine "$QM_BIN/quillmere-plot.exe" "$log" -o "$page" >"out.txt" 2>"err.txt" || rc=$?
    qm_expect_eq "$what ($log -o $page): exit code" "$rc" 2
    grep -q 'the page would overwrite the log' err.txt || qm_fail "$what: no message on standard error: $(cat err.txt)"
    cmp -s "$dir/s1.log" "$QM_SOURCE/tests/plot/sample.log" || qm_fail "$what: the log was overwritten"
done

rc=0
wine "$QM_BIN/quillmere-plot.exe" s1.log -o 'sub\S1.LOG' >out.txt 2>err.txt || rc=$?
qm_expect_eq "a page of the log's name in another folder: exit code" "$rc" 0
head -c 15 sub/S1.LOG 2>/dev/null | grep -q '<!DOCTYPE html>' || qm_fail "no page written to sub\\S1.LOG"
cmp -s "$dir/s1.log" "$QM_SOURCE/tests/plot/sample.log" || qm_fail "the log changed when the page went elsewhere"
qm_finish
