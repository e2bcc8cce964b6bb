# Sourced by the scripts: a display (Xvfb when there is none) and a
# persistent wineserver for the project's prefix; both stopped by xenv_stop.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  echo "xenv: the locale en_US.UTF-8 is missing; run tools/setup.sh (as root) first" >&2
  return 1
fi
export WINEPREFIX=${QUORVEL_WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
xenv_xvfb_pid=""

# Raised when xenv_prefix changes what it writes, so older prefixes get it too.
xenv_prefix_version=3

xenv_reg() { # key value-name data [reg add options]
  local key=$1 name=$2 data=$3
  shift 3
  wine reg add "$key" /v "$name" /d "$data" "$@" /f >/dev/null ||
    { echo "xenv: wine reg add $key /v $name failed" >&2; return 1; }
}

# Settings of the project's prefix, written once per version. Each step says
# itself when it fails (callers may run this where set -e is off).
xenv_prefix() {
  local stamp=$WINEPREFIX/quorvel-prefix-version face ok=1
  [ "$(cat "$stamp" 2>/dev/null)" = "$xenv_prefix_version" ] && return 0
  # Without a window manager Wine waits for one whenever a window is hidden
  # or destroyed; unmanaged windows close at once.
  xenv_reg 'HKCU\Software\Wine\X11 Driver' Managed N || ok=0
  # A crash ends the program with its backtrace on standard error, instead of
  # a dialog on the virtual display that waits for a click.
  xenv_reg 'HKCU\Software\Wine\WineDbg' ShowCrashDialog 0 /t REG_DWORD || ok=0
  # Debian's Wine does not find its own fonts in its data folder (Marlett
  # draws the caption buttons, Tahoma is the dialog font); the Windows fonts
  # folder it does read.
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" || ok=0
  # The Windows core fonts are not here: their metric twins stand in, and
  # like on Windows, text falls back to a font with CJK glyphs (its
  # bitmap-hinted face stays legible at list sizes).
  xenv_reg 'HKCU\Software\Wine\Fonts\Replacements' Arial 'Liberation Sans' || ok=0
  xenv_reg 'HKCU\Software\Wine\Fonts\Replacements' 'Times New Roman' 'Liberation Serif' || ok=0
  xenv_reg 'HKCU\Software\Wine\Fonts\Replacements' 'Courier New' 'Liberation Mono' || ok=0
  for face in 'Liberation Sans' 'Liberation Serif' 'Liberation Mono' Tahoma; do
    xenv_reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' "$face" \
      'wqy-zenhei.ttc,WenQuanYi Zen Hei Sharp' /t REG_MULTI_SZ || ok=0
  done
  [ $ok -eq 1 ] || return 1
  echo "$xenv_prefix_version" >"$stamp"
}

xenv_start() {
  # An interrupted script still runs its EXIT trap, so xenv_stop ends the
  # wineserver and Xvfb started here.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ -z "${DISPLAY:-}" ] || [ "${1:-}" = "--own" ]; then
    local n=90 tries=0
    while :; do
      while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
      Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
      xenv_xvfb_pid=$!
      for _ in $(seq 100); do
        [ -e /tmp/.X11-unix/X$n ] && break
        kill -0 "$xenv_xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
      [ -e /tmp/.X11-unix/X$n ] && break
      # A display taken where this /tmp cannot see it (another root's server
      # holds the abstract socket): the next number.
      kill "$xenv_xvfb_pid" 2>/dev/null || true
      wait "$xenv_xvfb_pid" 2>/dev/null || true
      xenv_xvfb_pid=""
      tries=$((tries + 1))
      if [ $tries -ge 20 ]; then
        echo "xenv: Xvfb did not start on displays :90 to :$n" >&2
        return 1
      fi
      n=$((n + 1))
    done
    export DISPLAY=:$n
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "xenv: creating the wine prefix (first start takes a while)"
    if ! wineboot -i >/dev/null 2>&1 || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
      echo "xenv: wineboot -i could not create the wine prefix $WINEPREFIX" >&2
      return 1
    fi
  fi
  wineserver -p >/dev/null 2>&1 || true
  xenv_prefix || return 1
  # Start the prefix's background services now, with their output here, so
  # they do not hold the pipes of a test runner open.
  wineboot >/dev/null 2>&1 </dev/null || true
}

xenv_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xenv_xvfb_pid" ]; then kill "$xenv_xvfb_pid" 2>/dev/null || true; wait "$xenv_xvfb_pid" 2>/dev/null || true; fi
}
