#!/bin/sh
# Compiler and linker launcher: runs the mingw-w64 command CMake chose with the
# toolchain's win32 thread model in place of the posix one. The plug-in is
# built this way (see cmake/Windows.cmake); the tests keep the posix model.
#   win32-thread-model.sh --which COMPILER   prints the command it would run
which=0
if [ "$1" = --which ]; then
  which=1
  shift
fi
compiler=$1
shift
case $compiler in
  *-posix) compiler=${compiler%-posix}-win32 ;;
esac
if [ $which -eq 1 ]; then
  echo "$compiler"
  exit 0
fi
exec "$compiler" "$@"
