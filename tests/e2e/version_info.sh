#!/usr/bin/env bash
# Every shipped program carries the project's one version in its version resource, as the
# system's version API (GetFileVersionInfoA, VerQueryValueA) reads it: the numbers of the fixed
# part, the strings a user sees in the file's properties, and the file's own name. A stand-in,
# which never ships, has no resource, which the probe must tell.
source "$(dirname "$0")/lib/common.sh"

version=$(sed -n 's/^project(Quillmere VERSION \([0-9.]*\) .*/\1/p' "$QM_SOURCE/CMakeLists.txt")
[ -n "$version" ] || qm_fail "no project version in CMakeLists.txt"
shipped=$(tr -d '\r' <"$QM_BIN/../shipped.txt")
case "$shipped" in *Quillmere.exe*) ;; *) qm_fail "Quillmere.exe is not listed as shipped: [$shipped]" ;; esac

dir=$(qm_case_dir version_info)
cp "$QM_BIN/wintest.exe" "$QM_BIN/simhost.exe" "$dir/"
for exe in $shipped; do
    cp "$QM_BIN/$exe" "$dir/"
    got=$(cd "$dir" && wine wintest.exe version-info "$exe" | tr -d '\r') || qm_fail "$exe: no version resource read"
    echo "$exe: $(tr "\n" " " <<<"$got")"
    field() { sed -n "s/^$1=//p" <<<"$got"; }
    qm_expect_eq "$exe fixed versions" "$(field Fixed)" "$version.0 $version.0"
    qm_expect_eq "$exe FileVersion" "$(field FileVersion)" "$version"
    qm_expect_eq "$exe ProductVersion" "$(field ProductVersion)" "$version"
    qm_expect_eq "$exe ProductName" "$(field ProductName)" "Quillmere"
    qm_expect_eq "$exe OriginalFilename" "$(field OriginalFilename)" "$exe"
    [ -n "$(field FileDescription)" ] || qm_fail "$exe: no FileDescription"
    case "$(field LegalCopyright)" in
    "Copyright (C) "[0-9][0-9][0-9][0-9]" The Quillmere developers"*) ;;
    *) qm_fail "$exe LegalCopyright: [$(field LegalCopyright)]" ;;
    esac
done

# The probe's other answer: a program without a version resource.
if (cd "$dir" && wine wintest.exe version-info simhost.exe >/dev/null 2>&1); then
    qm_fail "simhost.exe, which has no version resource, read as having one"
fi
qm_finish
