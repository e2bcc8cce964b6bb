#!/usr/bin/env bash
# Runs tools/setup.sh with a PATH that hides one command and a stand-in for
# apt-get (and for id), and checks that it asks for the right package and
# stops with one line naming what is missing. Installs nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A bin folder with every command on PATH (the first of each name), made once;
# each case copies it and hides its command.
base=$work/base
mkdir -p "$base"
IFS=: read -ra dirs <<<"$PATH"
for d in "${dirs[@]}"; do
  [ -d "$d" ] && ln -s "$d"/* "$base"/ 2>/dev/null || true
done

stub() { # dir name body
  rm -f "$1/$2"
  printf '#!/bin/sh\n%s\n' "$3" >"$1/$2"
  chmod +x "$1/$2"
}

status=0
# hidden command | apt-get install's exit status | uid | setup's exit status |
# expected in its error output | expected in apt-get's arguments ("-": never called)
cases=(
  "wine|0|0|1|still missing after install: wine (package wine)|install -y -qq --no-install-recommends wine"
  "ninja|0|0|1|still missing after install: ninja (package ninja-build)|ninja-build"
  "xdotool|100|0|1|setup: apt-get install xdotool failed|xdotool"
  "xdotool|0|1000|1|setup: missing xdotool (package xdotool); run tools/setup.sh as root|-"
  "clang++|0|0|1|clang++ (package clang), the fuzzer and sanitizer run times of clang++ (package clang)|install -y -qq --no-install-recommends clang"
  "-|0|0|0||-"
)
for c in "${cases[@]}"; do
  IFS='|' read -r hide apt_rc uid want_rc want_err want_apt <<<"$c"
  bin=$work/bin-$RANDOM
  cp -a "$base" "$bin"
  rm -f "$bin/$hide"
  stub "$bin" apt-get "echo \"\$*\" >>'$bin/apt.log'; [ \"\$1\" = update ] || exit $apt_rc"
  stub "$bin" id "echo $uid"
  rc=0
  PATH=$bin bash "$root/tools/setup.sh" >"$bin/out" 2>"$bin/err" || rc=$?
  apt=$(cat "$bin/apt.log" 2>/dev/null || true)
  fail=""
  [ "$rc" = "$want_rc" ] || fail+=" exit $rc, not $want_rc;"
  [ -z "$want_err" ] || grep -qF -- "$want_err" "$bin/err" || fail+=" error output lacks '$want_err';"
  [ "$(wc -l <"$bin/err")" -le 1 ] || fail+=" more than one error line;"
  if [ "$want_apt" = - ]; then
    [ -z "$apt" ] || fail+=" apt-get called: $apt;"
  else
    [[ $apt == *"$want_apt"* ]] || fail+=" apt-get called with '$apt', not '$want_apt';"
  fi
  if [ -n "$fail" ]; then
    echo "setup-test: hiding $hide:$fail"
    sed 's/^/  /' "$bin/err"
    status=1
  fi
done
[ $status -eq 0 ] && echo "setup-test: passed"
exit $status
