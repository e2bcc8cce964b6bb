# The portable model and the window-free viewer code as a 32-bit Linux
# program: 4-byte pointers and x87 arithmetic, as in the 32-bit DLL, which
# this machine cannot run. qemu's user-mode emulator runs the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
# GoogleTest can stream results to a socket (never asked for here); its one
# call of getaddrinfo is bound to nothing, which spares the link the warning
# that a static glibc program gets for that function.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static -Wl,--wrap=getaddrinfo,--defsym=__wrap_getaddrinfo=0")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
# No sanitizer run time links statically or runs under the emulator.
set(QUORVEL_SANITIZE OFF)

include(${CMAKE_CURRENT_LIST_DIR}/Requirements.cmake)
foreach(tool ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_CROSSCOMPILING_EMULATOR})
  quorvel_require_command(${tool})
endforeach()
quorvel_require_file(/usr/lib32/libc.a)
