# Sourced by the scripts: a display (Xvfb when there is none) and a
# persistent wineserver for the project's prefix; both stopped by xenv_stop.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${QUORVEL_WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
xenv_xvfb_pid=""

xenv_start() {
  if [ -z "${DISPLAY:-}" ] || [ "${1:-}" = "--own" ]; then
    local n=90
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xenv_xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "xenv: creating the wine prefix (first start takes a while)"
    wineboot -i >/dev/null 2>&1 || true
    # Without a window manager Wine waits for one whenever a window is hidden
    # or destroyed; unmanaged windows close at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  fi
  wineserver -p >/dev/null 2>&1 || true
  # Start the prefix's background services now, with their output here, so
  # they do not hold the pipes of a test runner open.
  wineboot >/dev/null 2>&1 </dev/null || true
}

xenv_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xenv_xvfb_pid" ]; then kill "$xenv_xvfb_pid" 2>/dev/null || true; wait "$xenv_xvfb_pid" 2>/dev/null || true; fi
}
