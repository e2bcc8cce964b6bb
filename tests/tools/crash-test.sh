#!/usr/bin/env bash
# A program that crashes under the test prefix ends within seconds, and its
# run reports the failure with the first lines of Wine's backtrace.
#   crash-test.sh PATH-TO-crash_probe.exe CRASH-PATTERN
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
limit=60
crash_mark=${2:?the pattern that marks a crash}
start=$SECONDS
timeout -k 5 $limit "$root/tools/wine-run" "$1" >"$out" 2>&1
rc=$?
took=$((SECONDS - start))
echo "crash-test: the probe ended with status $rc after $took s; its output begins:"
head -n 12 "$out" | sed 's/^/  /'
status=0
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "crash-test: the probe was still running after $limit s (a crash dialog waits?)"
  status=1
fi
[ $took -le 30 ] || { echo "crash-test: ending the probe took $took s"; status=1; }
# Wine's exit status after a crash is not always non-zero; the backtrace's
# first line is what marks a crash (the Windows tests fail on it too).
grep -qE "$crash_mark" "$out" || { echo "crash-test: no backtrace in the output"; status=1; }
exit $status
