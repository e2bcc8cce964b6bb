#!/usr/bin/env bash
# Builds everything and opens a JSON file in a viewer inside the test host.
#   tools/show.sh FILE [--screenshot OUT.png] [--ini HOST.ini]
# Without a display (or with --screenshot) it runs under Xvfb, waits for the
# window, writes a PNG of the screen and closes the host.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
file=""; shot=""; ini=""; wait_s=${QUORVEL_SHOT_WAIT:-4}
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) shot=$2; shift 2 ;;
    --ini) ini=$2; shift 2 ;;
    *) file=$1; shift ;;
  esac
done
[ -n "$file" ] || { echo "usage: tools/show.sh FILE [--screenshot OUT.png] [--ini HOST.ini]"; exit 2; }
cd "$root"
tools/setup.sh
tools/build.sh >/dev/null
. tools/xenv.sh
trap xenv_stop EXIT
[ -z "${DISPLAY:-}" ] && [ -z "$shot" ] && shot=$root/build/screenshot.png
if [ -n "$shot" ]; then xenv_start --own; else xenv_start; fi

winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }
args=()
[ -n "$ini" ] && args+=(--ini "$(winpath "$(realpath "$ini")")")
args+=("$(winpath "$(realpath "$file")")")
if [ -n "$shot" ]; then
  wine build/x64/quorvel-host.exe --exit-after $((wait_s * 1000 + 3000)) "${args[@]}" &
  host=$!
  sleep "$wait_s"
  import -window root "$shot"
  echo "screenshot: $shot"
  wait $host || true
else
  wine build/x64/quorvel-host.exe "${args[@]}"
fi
