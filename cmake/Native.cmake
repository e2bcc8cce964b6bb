# Native build of the portable model and the window-free viewer code (clang):
# their tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets. The 32-bit build of the same tests (cmake/toolchain-i386.cmake)
# goes without the sanitizers.
option(QUORVEL_SANITIZE "Build the tests under ASan and UBSan" ON)
if(QUORVEL_SANITIZE)
  set(SAN -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
add_compile_options(-Wall -Wextra -g -O1)

add_library(model_native STATIC ${MODEL_SOURCES} ${CMAKE_SOURCE_DIR}/tests/native/PlatformNative.cpp)
target_include_directories(model_native PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(model_native PUBLIC ${SAN})
target_link_options(model_native PUBLIC ${SAN})

add_library(viewer_logic_native STATIC ${VIEWER_LOGIC_SOURCES})
target_link_libraries(viewer_logic_native PUBLIC model_native)

if(QUORVEL_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SRC} gtest EXCLUDE_FROM_ALL)
  add_executable(model_tests ${MODEL_TEST_SOURCES})
  target_link_libraries(model_tests PRIVATE model_native gtest_main)
  add_test(NAME model_tests COMMAND model_tests)
  add_executable(logic_tests ${LOGIC_TEST_SOURCES})
  target_link_libraries(logic_tests PRIVATE viewer_logic_native gtest_main)
  add_test(NAME logic_tests COMMAND logic_tests)
  # Its own operator new counts and fails allocations: a program of its own.
  add_executable(memory_tests ${CMAKE_SOURCE_DIR}/tests/memory/LoadMemoryTest.cpp)
  target_link_libraries(memory_tests PRIVATE model_native gtest_main)
  add_test(NAME memory_tests COMMAND memory_tests)
  # Seconds normally, even under the sanitizers: a hang fails here, not at CI's limit.
  set_tests_properties(model_tests logic_tests memory_tests PROPERTIES TIMEOUT 600)
endif()

# libFuzzer targets, one per tests/fuzz/*.cpp (clang only).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_library(model_fuzz STATIC ${MODEL_SOURCES} ${CMAKE_SOURCE_DIR}/tests/native/PlatformNative.cpp)
  target_include_directories(model_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(model_fuzz PUBLIC ${SAN} -fsanitize=fuzzer-no-link)
  # The window-free viewer code and the settings values' rules, for the
  # targets beyond the model.
  add_library(logic_fuzz STATIC ${VIEWER_LOGIC_SOURCES} ${CMAKE_SOURCE_DIR}/host/IniSettingsLogic.cpp)
  target_link_libraries(logic_fuzz PUBLIC model_fuzz)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(src ${FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE logic_fuzz)
    target_link_options(${name} PRIVATE ${SAN} -fsanitize=fuzzer)
  endforeach()
endif()

# Native benchmarks of the portable code, optimised and without sanitizers.
if(QUORVEL_TESTS AND NOT CMAKE_CROSSCOMPILING AND EXISTS /usr/include/rapidjson/document.h)
  add_library(model_bench STATIC ${MODEL_SOURCES} ${CMAKE_SOURCE_DIR}/tests/native/PlatformNative.cpp)
  target_include_directories(model_bench PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(model_bench PUBLIC -O2 -DNDEBUG)
  file(GLOB NATIVE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/Model*Bench.cpp)
  add_executable(quorvel_bench_native ${NATIVE_BENCH_SOURCES})
  target_link_libraries(quorvel_bench_native PRIVATE model_bench gtest_main)
endif()
