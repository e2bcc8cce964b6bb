#!/usr/bin/env bash
# Soak test (not part of tools/test.sh or CI): builds, then repeats a user's
# whole session with a 10 MB file (open, select, sort, filter, edit, save,
# close) in one host process under Wine and fails when heap, GDI, USER or
# handle counts grow; prints the figures at the start, middle and end.
#
#   tools/soak.sh [cycles]      (default 300, or QUORVEL_SOAK_CYCLES)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
export QUORVEL_SOAK_CYCLES=${1:-${QUORVEL_SOAK_CYCLES:-300}}

tools/build.sh
. tools/xenv.sh
trap xenv_stop EXIT
xenv_start --own
tools/wine-run build/x64/viewer_tests.exe --gtest_also_run_disabled_tests \
  --gtest_filter='SoakTest.DISABLED_*'
