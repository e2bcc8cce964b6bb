#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, skipping
# what is present, then checks every piece again. Safe to run again.
set -euo pipefail

# One line per requirement: the test (a command on PATH, or a file or folder
# that must exist), and the Debian package that provides it.
requirements=(
  "cmd:x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix"
  "cmd:x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix"
  "cmd:x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32"
  "cmd:x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64"
  "cmd:i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix"
  "cmd:i686-w64-mingw32-gcc-posix gcc-mingw-w64-i686-posix"
  "cmd:i686-w64-mingw32-g++-win32 g++-mingw-w64-i686-win32"
  "cmd:i686-w64-mingw32-windres binutils-mingw-w64-i686"
  # The loader is in wine64; the wine launcher, wineboot and wineserver are in
  # wine (which, with wine64 present, brings no 32-bit loader). Never wine32.
  "file:/usr/lib/wine/wine64 wine64"
  "cmd:wine wine"
  "cmd:wineboot wine"
  "cmd:wineserver wine"
  # Wine's own window frame (caption buttons) and CJK text in screenshots.
  "file:/usr/share/wine/fonts/marlett.ttf fonts-wine"
  "file:/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc fonts-wqy-zenhei"
  "file:/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf fonts-liberation"
  "cmd:Xvfb xvfb"
  "cmd:import imagemagick"
  "cmd:xdotool xdotool"
  "cmd:cmake cmake"
  "cmd:ninja ninja-build"
  "cmd:clang++ clang"
  "cmd:python3 python3"
  "glob:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev"
  "glob:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.asan-x86_64.a libclang-rt-14-dev"
  "glob:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.ubsan_standalone-x86_64.a libclang-rt-14-dev"
  "file:/usr/src/googletest/googletest/CMakeLists.txt googletest"
  # Header-only yardstick of the benchmarks.
  "file:/usr/include/rapidjson/document.h rapidjson-dev"
  "locale:en_US.utf8 locales"
)

present() { # test
  local kind=${1%%:*} what=${1#*:}
  case "$kind" in
    cmd) command -v "$what" >/dev/null 2>&1 ;;
    file) [ -e "$what" ] ;;
    glob) compgen -G "$what" >/dev/null ;;
    locale) locale -a 2>/dev/null | grep -qix "$what" ;;
  esac
}

# Generates en_US.UTF-8 before any script sets LC_ALL to it (Wine reads its
# Windows locale, and so the ANSI code page 1252, from LANG).
make_locale() {
  present locale:en_US.utf8 && return 0
  [ -f /etc/locale.gen ] || return 0
  sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' >> /etc/locale.gen
  LC_ALL=C locale-gen >/dev/null
}

need=()
for req in "${requirements[@]}"; do
  set -- $req
  present "$1" && continue
  case " ${need[*]-} " in *" $2 "*) ;; *) need+=("$2") ;; esac
done

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages ${need[*]}; run as root or install them: apt-get install ${need[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if ! apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; then
    echo "setup: apt-get install ${need[*]} failed" >&2
    exit 1
  fi
fi
make_locale

# Check again: a broken install stops here with what is missing, not later as
# a failing test.
missing=()
for req in "${requirements[@]}"; do
  set -- $req
  present "$1" || missing+=("${1#*:} (package $2)")
done
if command -v wine >/dev/null 2>&1 && dpkg -s wine32 >/dev/null 2>&1; then
  echo "setup: package wine32 is installed; it makes wine pick the 32-bit loader, which cannot run here: apt-get purge wine32" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: still missing after install: ${missing[*]}" >&2
  exit 1
fi
