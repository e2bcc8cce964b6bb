#!/usr/bin/env bash
# Builds everything and opens a JSON file in a viewer inside the test host.
#   tools/show.sh FILE [--screenshot OUT.png] [--ini HOST.ini]
# Paths are taken from the folder it is called in. Without a display (or with
# --screenshot) it runs under Xvfb, waits until the host's window has painted
# (at most QUORVEL_SHOT_TIMEOUT seconds, default 300), writes a PNG of the
# screen and closes the host.
set -euo pipefail
trap 'echo "show: failed: $BASH_COMMAND (exit status $?)" >&2' ERR
usage() {
  echo "usage: tools/show.sh FILE [--screenshot OUT.png] [--ini HOST.ini]" >&2
  exit 2
}
fail() {
  echo "show: $*" >&2
  exit 1
}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
file=""; shot=""; ini=""
timeout_s=${QUORVEL_SHOT_TIMEOUT:-300}
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot | --ini)
      [ $# -ge 2 ] || usage
      if [ "$1" = --ini ]; then ini=$2; else shot=$2; fi
      shift 2
      ;;
    -h | --help) usage ;;
    -*) echo "show: unknown option $1" >&2; usage ;;
    *)
      [ -z "$file" ] || usage
      file=$1
      shift
      ;;
  esac
done
[ -n "$file" ] || usage
[ -f "$file" ] || fail "no such file: $file"
file=$(realpath "$file")
[ -z "$ini" ] || ini=$(realpath -m "$ini")
if [ -n "$shot" ]; then
  shot=$(realpath -m "$shot")
  [ -d "$(dirname "$shot")" ] || fail "no folder for the screenshot: $(dirname "$shot")"
fi

cd "$root"
tools/setup.sh || exit 1 # it names what is missing
mkdir -p build
if ! tools/build.sh >build/show-build.log 2>&1; then
  tail -n 40 build/show-build.log >&2
  fail "the build failed (whole log: $root/build/show-build.log)"
fi
# These say themselves what failed.
. tools/xenv.sh || exit 1
trap xenv_stop EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "$shot" ]; then shot=$root/build/screenshot.png; fi
if [ -n "$shot" ]; then xenv_start --own || exit 1; else xenv_start || exit 1; fi

winpath() { # unix-path
  local out
  out=$(wine winepath -w "$1" | tr -d '\r') || fail "wine winepath -w $1 failed"
  [ -n "$out" ] || fail "wine winepath -w $1 gave no path"
  echo "$out"
}
args=()
if [ -n "$ini" ]; then
  winini=$(winpath "$ini") || exit 1
  args+=(--ini "$winini")
fi
winfile=$(winpath "$file") || exit 1
args+=("$winfile")

if [ -z "$shot" ]; then
  # In the background, so that an interrupt ends this script (and with it the
  # wineserver) at once rather than after the host.
  wine build/x64/quorvel-host.exe "${args[@]}" &
  rc=0
  wait $! || rc=$?
  [ $rc -eq 0 ] || fail "the host ended with exit status $rc"
  exit 0
fi

out=build/show-host.log
# The timer only ends a host that outlives this script.
wine build/x64/quorvel-host.exe --exit-after $(((timeout_s + 60) * 1000)) "${args[@]}" >"$out" 2>&1 &
host=$!
deadline=$((SECONDS + timeout_s))
until grep -aq '^window shown' "$out"; do
  if ! kill -0 $host 2>/dev/null; then
    cat "$out" >&2
    fail "the host ended before its window showed"
  fi
  if [ $SECONDS -ge $deadline ]; then
    import -window root "$shot"
    fail "the host's window did not show within ${timeout_s} s (QUORVEL_SHOT_TIMEOUT); the screen so far: $shot"
  fi
  sleep 0.2
done
# Wine hands the last painting to the X server a moment after it is done.
sleep 0.5
import -window root "$shot"
kill $host 2>/dev/null || true
wait $host 2>/dev/null || true
tr -d '\r' <"$out" | grep -av '^window shown$' || true
grep -aq '^viewer opened: ' "$out" || fail "the host could not open $file (its window: $shot)"
echo "screenshot: $shot"
