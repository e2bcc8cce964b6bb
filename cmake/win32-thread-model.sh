#!/bin/sh
# Compiler and linker launcher: runs the mingw-w64 command CMake chose with the
# toolchain's win32 thread model in place of the posix one. The plug-in is
# built this way (see cmake/Windows.cmake); the tests keep the posix model.
compiler=$1
shift
case $compiler in
  *-posix) compiler=${compiler%-posix}-win32 ;;
esac
exec "$compiler" "$@"
