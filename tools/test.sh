#!/usr/bin/env bash
# Installs what is missing, builds both DLLs and the native sanitizer build,
# checks what setup reports when a command is missing, checks the DLLs
# statically, and runs every test: the Windows tests under Wine (64-bit), the
# model under AddressSanitizer/UBSan, and the fuzz targets for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fuzz_seconds=${QUORVEL_FUZZ_SECONDS:-30}

tools/setup.sh
tools/build.sh --native

status=0
tools/check-dll.py x64 build/x64/quorvel.dll || status=1
tools/check-dll.py x86 build/x86/quorvel.dll || status=1
tests/tools/setup-test.sh || status=1

. tools/xenv.sh
trap xenv_stop EXIT
xenv_start --own

ctest --test-dir build/x64 --output-on-failure || status=1
ctest --test-dir build/native --output-on-failure || status=1

for target in build/native/Fuzz*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  # FuzzParseJson seeds from tests/fuzz/corpus/parse, FuzzLoadJson from .../load.
  seed=${name#Fuzz}
  seed=${seed%Json}
  corpus=tests/fuzz/corpus/${seed,,}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $name for ${fuzz_seconds}s"
  if ! "$target" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    echo "fuzz: $name failed"
    status=1
  fi
  rm -rf "$work" "$work.log"
done

[ $status -eq 0 ] && echo "all tests and checks passed" || echo "some tests or checks FAILED"
exit $status
