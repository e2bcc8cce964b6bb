#!/usr/bin/env bash
# Builds both DLLs (build/x86, build/x64) with the test host and, with
# --native, the sanitizer build of the model (build/native) and the 32-bit
# build of its tests that qemu runs (build/i386).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

configure() { # dir toolchain-or-empty extra...
  local dir=$1 tc=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    if [ -n "$tc" ]; then
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$tc" "$@" >/dev/null
    else
      cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    fi
  fi
}

configure build/x64 cmake/toolchain-x64.cmake
ninja -C build/x64
configure build/x86 cmake/toolchain-x86.cmake -DQUORVEL_TESTS=OFF
ninja -C build/x86
if [ "${1:-}" = "--native" ]; then
  configure build/native "" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
  ninja -C build/native
  configure build/i386 cmake/toolchain-i386.cmake
  ninja -C build/i386
fi
