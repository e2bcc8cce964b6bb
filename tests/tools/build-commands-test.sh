#!/usr/bin/env bash
# Every command and file that the build calls is checked by tools/setup.sh's
# table, so that a new machine gets it from setup instead of failing a compile.
# Reads the toolchain files, the compiler launcher, tools/build.sh,
# tools/wine-run and the CMake files; installs nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
table=$(sed -n '/^requirements=(/,/^)/p' tools/setup.sh | grep -o '"[a-z-]*:[^ ]* [^"]*"' | tr -d '"')

status=0
commands=()
# The compilers the toolchain files name, and what the launcher runs in their place.
for tc in cmake/toolchain-*.cmake; do
  while read -r c; do
    commands+=("$c" "$(sh cmake/win32-thread-model.sh --which "$c")")
  done < <(sed -n 's/^set(CMAKE_[A-Z]*_COMPILER \([^ )]*\)).*/\1/p' "$tc")
  # An emulator that is not one of the repo's own scripts.
  commands+=($(sed -n 's/^set(CMAKE_CROSSCOMPILING_EMULATOR \([^$ )][^ )]*\)).*/\1/p' "$tc"))
  grep -q 'quorvel_require_command' "$tc" || {
    echo "build-commands-test: $tc does not check its commands at configure time"
    status=1
  }
done
# The native compilers, the generator and the build program build.sh runs.
commands+=($(grep -o '\-DCMAKE_[A-Z]*_COMPILER=[^ ]*' tools/build.sh | sed 's/.*=//'))
commands+=($(grep -oE '^\s*(cmake|ninja|ctest)\b' tools/build.sh tools/test.sh | sed 's/.*:\s*//' | tr -d ' '))
# What the scripts hand over to with exec (the test emulator runs wine).
for script in tools/wine-run cmake/*.sh; do
  commands+=($(sed -n 's/^ *exec \([a-zA-Z][^ ]*\).*/\1/p' "$script"))
done

for c in $(printf '%s\n' "${commands[@]}" | sort -u); do
  c=${c##*/}
  awk -v t="cmd:$c" '$1 == t { found = 1 } END { exit !found }' <<<"$table" || {
    echo "build-commands-test: the build runs $c, which tools/setup.sh does not check"
    status=1
  }
done

# Absolute paths in the CMake files: each is, or holds, a file the table checks.
files=$(grep -o '^file:[^ ]*' <<<"$table" | sed 's/^file://')
for p in $(sed 's/#.*//' CMakeLists.txt cmake/*.cmake | grep -oE '/usr/[A-Za-z0-9_./+-]*' | sort -u); do
  p=${p%/}
  awk -v p="$p" 'index($0, p "/") == 1 || $0 == p { found = 1 } END { exit !found }' <<<"$files" || {
    echo "build-commands-test: the build reads $p, which tools/setup.sh does not check"
    status=1
  }
done
[ ${#commands[@]} -gt 6 ] || { echo "build-commands-test: found too few commands in the build files"; status=1; }
[ $status -eq 0 ] && echo "build-commands-test: passed"
exit $status
