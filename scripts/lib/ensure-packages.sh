# Installs the Debian packages the build and every test tier need, but only those missing, and
# runs `apt-get update` at most once. Sourced by scripts/test.sh and scripts/demo.sh.

QM_PACKAGES=(
    cmake ninja-build g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev
    # clang and its runtimes (libFuzzer among them) both from Debian's default version: the
    # fuzz targets link the runtime of the clang that builds them, so neither names a version.
    clang libclang-rt-dev
    g++-mingw-w64-x86-64 wine wine64 xvfb xauth python3 procps
    # quillmere-plot's page is checked in a real browser, headless
    chromium
)

# qm_missing_packages [EXTRA...]: the packages of the list (and EXTRA) that are not installed.
qm_missing_packages() {
    local missing=() p
    for p in "${QM_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

# ensure_packages [EXTRA...]: installs what is missing of the list, and EXTRA for a script that
# needs more than the tests (the stress run's load generator, say).
ensure_packages() {
    local missing
    missing=$(qm_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "missing packages: $missing (run as root, or install them)" >&2
        return 1
    fi
    echo "== installing: $missing"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
}
