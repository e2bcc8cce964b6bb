# Windows build (cross-compiled with mingw-w64): the plug-in DLL, the test
# host, and (64-bit) the tests that run under Wine.
enable_language(RC)

# GetProcAddress results are cast to their real types throughout.
add_compile_options(-Wall -Wextra -Wno-cast-function-type)
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# Run time linked statically: the DLL must depend on Windows system DLLs only.
add_link_options(-static -static-libgcc -static-libstdc++)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

file(GLOB HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
list(FILTER HOST_SOURCES EXCLUDE REGEX "/(Exports|RunTimeSupport)\\.cpp$")
file(GLOB VIEWER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/viewer/*.cpp)

set(CORE_SOURCES ${HOST_SOURCES} ${MODEL_SOURCES} ${CMAKE_SOURCE_DIR}/model/PlatformWin.cpp ${VIEWER_SOURCES})

# The plug-in is compiled and linked with the win32 thread model: the
# POSIX-thread run time, linked in statically, leaves an Event and a Thread
# handle (and Semaphores after an exception) in the host at every unload.
# GoogleTest needs std::mutex, so the tests keep the posix model and link a
# library of their own built from the same sources.
set(WIN32_THREADS ${CMAKE_SOURCE_DIR}/cmake/win32-thread-model.sh)
include(${CMAKE_SOURCE_DIR}/cmake/Requirements.cmake)
foreach(compiler ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})
  execute_process(COMMAND ${WIN32_THREADS} --which ${compiler} OUTPUT_VARIABLE launched
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  quorvel_require_command(${launched})
endforeach()
function(use_win32_threads target)
  set_target_properties(${target} PROPERTIES C_COMPILER_LAUNCHER ${WIN32_THREADS}
    CXX_COMPILER_LAUNCHER ${WIN32_THREADS} CXX_LINKER_LAUNCHER ${WIN32_THREADS})
endfunction()

add_library(quorvel_plugin_core STATIC ${CORE_SOURCES})
target_include_directories(quorvel_plugin_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvel_plugin_core PUBLIC comctl32 gdi32 user32 shell32 kernel32)
use_win32_threads(quorvel_plugin_core)

add_library(quorvel SHARED
  ${CMAKE_SOURCE_DIR}/host/Exports.cpp
  ${CMAKE_SOURCE_DIR}/host/RunTimeSupport.cpp
  ${CMAKE_SOURCE_DIR}/host/quorvel.def
  ${CMAKE_SOURCE_DIR}/host/quorvel.rc)
set_target_properties(quorvel PROPERTIES PREFIX "" OUTPUT_NAME quorvel)
target_link_libraries(quorvel PRIVATE quorvel_plugin_core)
use_win32_threads(quorvel)
# The .def names the exports undecorated; let the 32-bit stdcall symbols bind to them.
target_link_options(quorvel PRIVATE -Wl,--enable-stdcall-fixup -Wl,--no-insert-timestamp)

add_executable(quorvel-host WIN32
  ${CMAKE_SOURCE_DIR}/tools/host/TestHost.cpp
  ${CMAKE_SOURCE_DIR}/tools/host/TestHost.rc)
target_include_directories(quorvel-host PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvel-host PRIVATE comctl32 gdi32 user32)
target_link_options(quorvel-host PRIVATE -municode)
use_win32_threads(quorvel-host)

if(QUORVEL_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SRC} gtest EXCLUDE_FROM_ALL)

  add_library(quorvel_core STATIC ${CORE_SOURCES})
  target_include_directories(quorvel_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quorvel_core PUBLIC comctl32 gdi32 user32 shell32 kernel32)
  target_compile_definitions(quorvel_core PUBLIC QUORVEL_FILE_FAULTS)

  # Unit tests: the static library's routines, directly; the model's and the
  # window-free viewer code's tests again, built for Windows.
  file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
  add_executable(unit_tests ${UNIT_TEST_SOURCES} ${MODEL_TEST_SOURCES} ${LOGIC_TEST_SOURCES})
  target_link_libraries(unit_tests PRIVATE quorvel_core gtest_main)
  add_test(NAME unit_tests COMMAND unit_tests)
  # Its own operator new counts and fails allocations: a program of its own.
  add_executable(memory_tests ${CMAKE_SOURCE_DIR}/tests/memory/LoadMemoryTest.cpp)
  target_link_libraries(memory_tests PRIVATE quorvel_core gtest_main)
  add_test(NAME memory_tests COMMAND memory_tests)

  # A crash under the test prefix must end the program, not wait on a dialog.
  add_executable(crash_probe ${CMAKE_SOURCE_DIR}/tests/tools/CrashProbe.cpp)
  # Wine may end a crashed program with status 0: its backtrace marks the crash.
  set(WINE_CRASH_MARK "wine: Unhandled|Unhandled exception:")
  add_test(NAME crash_ends_at_once
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/crash-test.sh $<TARGET_FILE:crash_probe> "${WINE_CRASH_MARK}")
  # ... and CTest counts that crash as a failure, as it does in the tests below.
  add_test(NAME crash_is_reported COMMAND crash_probe)
  set_tests_properties(crash_is_reported PROPERTIES WILL_FAIL TRUE TIMEOUT 60
    FAIL_REGULAR_EXPRESSION "${WINE_CRASH_MARK}")
  set_tests_properties(unit_tests memory_tests PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "${WINE_CRASH_MARK}")
  set_tests_properties(crash_ends_at_once PROPERTIES TIMEOUT 120)

  # Viewer tests play the host: they load the built DLL like a file manager.
  file(GLOB VIEWER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/viewer/*.cpp ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  if(VIEWER_TEST_SOURCES)
    add_executable(viewer_tests ${VIEWER_TEST_SOURCES})
    target_include_directories(viewer_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(viewer_tests PRIVATE gtest_main comctl32 gdi32 user32)
    add_dependencies(viewer_tests quorvel)
    add_test(NAME viewer_tests COMMAND viewer_tests)
    # About ten times a run on a busy machine: a hang fails here, well inside CI's time.
    set_tests_properties(viewer_tests PROPERTIES TIMEOUT 1800 FAIL_REGULAR_EXPRESSION "${WINE_CRASH_MARK}")
  endif()
endif()

# Benchmarks (tools/bench.sh runs them; CI only builds them). RapidJSON is the
# yardstick: only its own folder is exposed, never the host's /usr/include.
if(QUORVEL_TESTS AND EXISTS /usr/include/rapidjson/document.h)
  set(RAPIDJSON_DIR ${CMAKE_BINARY_DIR}/rapidjson-include)
  file(MAKE_DIRECTORY ${RAPIDJSON_DIR})
  file(CREATE_LINK /usr/include/rapidjson ${RAPIDJSON_DIR}/rapidjson SYMBOLIC)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
  add_executable(quorvel_bench ${BENCH_SOURCES})
  target_include_directories(quorvel_bench SYSTEM PRIVATE ${RAPIDJSON_DIR})
  target_link_libraries(quorvel_bench PRIVATE quorvel_core gtest_main psapi)
endif()
