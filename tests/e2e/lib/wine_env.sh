#!/usr/bin/env bash
# One X server and one Wine prefix for a whole run of the Wine tier.
#   wine_env.sh setup STATE_DIR    starts Xvfb, makes (or reuses) the prefix, writes STATE_DIR/env.sh
#   wine_env.sh cleanup STATE_DIR  ends every Wine process of the prefix and the X server
# CTest runs these as the setup and cleanup fixtures of every Wine test.
set -euo pipefail
action=${1:?setup or cleanup}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)
prefix="$state/prefix"

# Ends the Xvfb that xvfb.pid names, but only if that PID is still an Xvfb started in this state
# folder: after a reboot or a long pause the number may belong to anything, another run's server
# included.
end_our_xvfb() {
    local pid
    [ -f "$state/xvfb.pid" ] || return 0
    pid=$(cat "$state/xvfb.pid")
    if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] &&
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$state" ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$state/xvfb.pid"
}

case "$action" in
setup)
    # A server left by an interrupted run of this same folder is ours to end.
    end_our_xvfb
    # Xvfb picks a free display itself and writes its number to the descriptor. It runs in the
    # state folder, which is how a later run tells this server from any other.
    rm -f "$state/display"
    (cd "$state" && exec setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1) &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do
        [ -s "$state/display" ] && break
        sleep 0.1
    done
    [ -s "$state/display" ] || { echo "Xvfb did not start"; cat "$state/xvfb.log"; exit 1; }
    display=":$(tr -d '[:space:]' <"$state/display")"

    export WINEPREFIX="$prefix" WINEDEBUG=-all DISPLAY="$display" WINEDLLOVERRIDES="mscoree,mshtml="
    # A prefix is made by one installed Wine and only trusted with that one: adding or removing
    # its 32-bit half, or an upgrade, leaves a prefix the new Wine cannot start programs in. The
    # stamp names every installed Wine package, its architecture and version.
    stamp=$( (wine --version 2>/dev/null
        dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' 'wine*' 'libwine*' \
            2>/dev/null | grep ' installed$' | sort) | tr -s ' ')
    if [ ! -f "$prefix/.quillmere-ready" ] || [ "$(cat "$prefix/.quillmere-ready")" != "$stamp" ]; then
        [ -d "$prefix" ] && { WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; }
        rm -rf "$prefix"
        wineboot -i >"$state/wineboot.log" 2>&1
        # Without a window manager, hiding a captioned window blocks for 2 s unless unmanaged.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        # A crashing exe must end at once with a non-zero code, not open a debugger and hang.
        wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
            >/dev/null 2>&1 || true
        wineserver -w
        echo "$stamp" >"$prefix/.quillmere-ready"
    fi
    cat >"$state/env.sh" <<ENV
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY="$display"
ENV
    echo "Wine prefix $prefix on display $display"
    ;;
cleanup)
    if [ -d "$prefix" ]; then
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    fi
    end_our_xvfb
    rm -f "$state/env.sh"
    ;;
*)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
