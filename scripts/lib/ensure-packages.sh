# Installs the Debian packages the build and every test tier need, but only those missing, and
# runs `apt-get update` at most once. Sourced by scripts/test.sh and scripts/demo.sh.

QM_PACKAGES=(
    cmake ninja-build g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev
    # clang and its runtimes (libFuzzer among them) both from Debian's default version: the
    # fuzz targets link the runtime of the clang that builds them, so neither names a version.
    clang libclang-rt-dev
    g++-mingw-w64-x86-64 wine wine64 xvfb xauth python3 procps
    # The 32-bit build's cross compiler. The 32-bit half of Wine that runs it is added below, on
    # a machine that can run 32-bit code at all.
    g++-mingw-w64-i686
    # quillmere-plot's page is checked in a real browser, headless
    chromium
)

# qm_runs_32bit_code: whether this kernel executes 32-bit x86 programs. Some virtual machines'
# kernels are built without it; there the 32-bit Wine loader fails with "Exec format error" and,
# once installed, takes the `wine` command with it (the launcher prefers it over the 64-bit one).
# The probe is the smallest i386 program there is: one load segment whose code calls exit(0).
qm_runs_32bit_code() {
    local probe status=0
    probe=$(mktemp)
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00%b%b%b' \
        '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00' \
        '\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00' \
        '\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00' \
        >"$probe"
    printf '\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null || status=1
    rm -f "$probe"
    return $status
}

if qm_runs_32bit_code; then
    # From the i386 architecture, which ensure_packages enables when it is missing.
    QM_PACKAGES+=(wine32:i386)
fi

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
    if [[ " $missing " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing >/dev/null
}
