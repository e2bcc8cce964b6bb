#!/usr/bin/env bash
# Installs what the build, the tests and tools/show.sh need on a Debian
# machine, skipping what is present, then checks every piece again. Safe to
# run again; installing needs root.
set -euo pipefail
# Its own commands (apt, dpkg, locale-gen) must not trip over a locale that
# this script has yet to make.
export LC_ALL=C

# One line per requirement: the test (a command on PATH, a file, the run times
# clang++ links, a locale) and the Debian package that provides it.
requirements=(
  "cmd:x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix"
  "cmd:x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix"
  "cmd:x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64"
  "cmd:i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix"
  "cmd:i686-w64-mingw32-gcc-posix gcc-mingw-w64-i686-posix"
  "cmd:i686-w64-mingw32-windres binutils-mingw-w64-i686"
  "file:/usr/x86_64-w64-mingw32/include/windows.h mingw-w64-x86-64-dev"
  "file:/usr/i686-w64-mingw32/include/windows.h mingw-w64-i686-dev"
  # The plug-in and the test host are built with the win32 thread model
  # (cmake/win32-thread-model.sh runs these in place of the -posix ones).
  "cmd:x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32"
  "cmd:x86_64-w64-mingw32-gcc-win32 gcc-mingw-w64-x86-64-win32"
  "cmd:i686-w64-mingw32-g++-win32 g++-mingw-w64-i686-win32"
  "cmd:i686-w64-mingw32-gcc-win32 gcc-mingw-w64-i686-win32"
  # The loader is in wine64; the wine launcher, wineboot and wineserver are in
  # wine (which, with wine64 present, brings no 32-bit loader). Never wine32.
  "file:/usr/lib/wine/wine64 wine64"
  "cmd:wine wine"
  "cmd:wineboot wine"
  "cmd:wineserver wine"
  # Wine's own fonts (Marlett draws the caption buttons), metric twins of
  # Arial, Times New Roman and Courier New, and CJK glyphs; tools/xenv.sh makes
  # the prefix use them.
  "file:/usr/share/wine/fonts/marlett.ttf fonts-wine"
  "file:/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf fonts-liberation"
  "file:/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc fonts-wqy-zenhei"
  "cmd:Xvfb xvfb"
  "cmd:import imagemagick"
  "cmd:xdotool xdotool"
  "cmd:cmake cmake"
  "cmd:ctest cmake"
  "cmd:ninja ninja-build"
  "cmd:clang++ clang"
  "cmd:clang clang"
  "runtimes:clang++ @clang-rt"
  # The 32-bit build of the model's tests (cmake/toolchain-i386.cmake): g++
  # with its 32-bit static libraries, the tests run by qemu's emulator.
  "cmd:gcc g++-multilib"
  "cmd:g++ g++-multilib"
  "file:/usr/lib32/libc.a g++-multilib"
  "cmd:qemu-i386-static qemu-user-static"
  "cmd:python3 python3"
  "file:/usr/src/googletest/CMakeLists.txt googletest"
  # Header-only yardstick of the benchmarks.
  "file:/usr/include/rapidjson/document.h rapidjson-dev"
  # Wine takes its Windows locale, and so the ANSI code page 1252, from it.
  "locale:en_US.utf8 locales"
)

# The run-time archives clang++ links into a fuzzer built with the sanitizers
# of the native build, as clang++ itself names them.
clang_runtimes() {
  clang++ -### -fsanitize=address,undefined,fuzzer -x c++ /dev/null -o /dev/null 2>&1 |
    grep -o '"[^"]*libclang_rt\.[^"]*\.a"' | tr -d '"'
}

present() { # test
  local kind=${1%%:*} what=${1#*:} list file
  case "$kind" in
    cmd) command -v "$what" >/dev/null 2>&1 ;;
    file) [ -e "$what" ] ;;
    runtimes)
      list=$(clang_runtimes) || return 1
      [[ $list == *fuzzer* && $list == *asan* ]] || return 1
      while read -r file; do [ -e "$file" ] || return 1; done <<<"$list"
      ;;
    locale) locale -a 2>/dev/null | grep -qix "$what" ;;
  esac
}

package() { # package-from-the-table
  local version
  if [ "$1" = @clang-rt ]; then
    # Named after the clang present; until it is, clang itself is missing.
    if version=$(clang++ -dumpversion 2>/dev/null); then echo "libclang-rt-${version%%.*}-dev"; else echo clang; fi
  else
    echo "$1"
  fi
}

describe() { # test
  local kind=${1%%:*} what=${1#*:}
  case "$kind" in
    runtimes) echo "the fuzzer and sanitizer run times of clang++" ;;
    locale) echo "the locale en_US.UTF-8" ;;
    *) echo "$what" ;;
  esac
}

missing_packages() {
  local req test pkg seen=" "
  for req in "${requirements[@]}"; do
    test=${req%% *}
    present "$test" && continue
    pkg=$(package "${req#* }")
    case "$seen" in *" $pkg "*) continue ;; esac
    seen+="$pkg "
    echo "$pkg"
  done
}

missing_report() {
  local req test out=""
  for req in "${requirements[@]}"; do
    test=${req%% *}
    present "$test" || out+="${out:+, }$(describe "$test") (package $(package "${req#* }"))"
  done
  echo "$out"
}

make_locale() {
  present locale:en_US.utf8 && return 0
  if [ -f /etc/locale.gen ] && grep -q '^# *en_US.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -qs '^en_US.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'en_US.UTF-8 UTF-8' >> /etc/locale.gen
  fi
  echo "setup: generating the locale en_US.UTF-8"
  locale-gen >/dev/null || echo "setup: locale-gen failed" >&2
}

changed=0
tried=" "
# Two rounds: the package of clang's run times is known once clang is there.
for round in 1 2; do
  need=()
  for pkg in $(missing_packages); do
    case "$tried" in *" $pkg "*) ;; *) need+=("$pkg") ;; esac
  done
  [ ${#need[@]} -gt 0 ] || break
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing $(missing_report); run tools/setup.sh as root (or apt-get install ${need[*]})" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ $round -eq 1 ]; then
    apt-get update -qq || { echo "setup: apt-get update failed" >&2; exit 1; }
  fi
  echo "setup: installing ${need[*]}"
  if ! apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; then
    echo "setup: apt-get install ${need[*]} failed" >&2
    exit 1
  fi
  tried+="${need[*]} "
  changed=1
  make_locale
done

# Check again: a broken install stops here with what is missing, not later as
# a failing test.
if [ $changed -eq 1 ]; then
  report=$(missing_report)
  if [ -n "$report" ]; then
    echo "setup: still missing after install: $report" >&2
    exit 1
  fi
fi
if [ -x /usr/lib/wine/wine ]; then
  echo "setup: package wine32 is installed; it makes the wine launcher pick the 32-bit loader, which cannot run here: apt-get purge wine32" >&2
  exit 1
fi
