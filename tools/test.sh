#!/usr/bin/env bash
# Installs what is missing, builds both DLLs and the native sanitizer build,
# checks what setup reports when a command is missing, checks the DLLs
# statically, and runs every test: the Windows tests under Wine (64-bit), the
# model under AddressSanitizer/UBSan, the model again as a 32-bit program
# under qemu (x87 arithmetic, as in the 32-bit DLL), and the fuzz targets for
# a bounded time.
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
tests/tools/build-commands-test.sh || status=1

. tools/xenv.sh
trap xenv_stop EXIT
xenv_start --own

ctest --test-dir build/x64 --output-on-failure || status=1
ctest --test-dir build/native --output-on-failure || status=1
ctest --test-dir build/i386 --output-on-failure || status=1

# Each target for a bounded time, seeded from its committed corpus; the
# corpus grows only through tools/fuzz.sh --merge, run by a developer.
tools/fuzz.sh "$fuzz_seconds" || status=1

[ $status -eq 0 ] && echo "all tests and checks passed" || echo "some tests or checks FAILED"
exit $status
