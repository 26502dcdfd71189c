# Helpers that keep every folder's CMakeLists.txt short and alike.

# qrx_library(<name> SOURCES ... [DEPENDS ...] [PUBLIC_DEPENDS ...])
# One static library per source folder; its include root is src/, so code includes
# "platform/text/format.h", "link/serial_link.h" and so on.
function(qrx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PUBLIC_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_DEPENDS})
endfunction()

# qrx_test(<name> SOURCES ... [DEPENDS ...] [ENV ...] [XVFB] [SHARDS n])
# One GoogleTest executable; every test runs with QRX_HOME pointing at a fresh folder
# and with Qt's offscreen platform. XVFB runs the whole executable against an X server of its own
# (scripts/with-xvfb).
# SHARDS n registers the program n times, as <name>_shard1..n, each running every n-th case
# (GoogleTest's sharding), so that a long program's cases run side by side; every case
# still runs exactly once.
option(QRX_TEST_PER_CASE "Register every GoogleTest case as its own ctest" OFF)
function(qrx_test name)
  cmake_parse_arguments(ARG "XVFB" "SHARDS" "SOURCES;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  # A file whose file-local names clash with another's in the same program sets
  # SKIP_UNITY_BUILD_INCLUSION.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QRX_UNITY_TESTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/tests)
  # tests/test_main.cpp sets the test environment itself (offscreen Qt, scratch folders,
  # QRX_HOME), so a test program behaves the same under ctest and when run by hand.
  target_compile_definitions(${name} PRIVATE
    QRX_TEST_TMP_DEFAULT="${CMAKE_BINARY_DIR}/test.tmp"
    QRX_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}"
    QRX_BINARY_DIR_DEFAULT="${CMAKE_BINARY_DIR}")
  if(ARG_XVFB)
    target_compile_definitions(${name} PRIVATE QRX_TEST_UNDER_XVFB=1)
    find_program(XVFB_SERVER Xvfb REQUIRED)
  endif()
  if(NOT ARG_XVFB AND QRX_TEST_PER_CASE)
    # One process per test case: slower (every case pays the sanitizer and Qt start-up),
    # but `ctest -R` can pick single cases.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TIMEOUT 300
                         PROPERTIES TIMEOUT 300)
    return()
  endif()
  # One process runs all cases of the program (or of its shard); its output names every case
  # with its result (`ctest --output-on-failure`, or Testing/Temporary/LastTest.log). A single
  # case runs with `<program> --gtest_filter=Suite.Case`.
  if(ARG_XVFB)
    set(command bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>)
    # The software rasteriser draws on the drawing thread itself (no worker threads): threads
    # that end while the leak checker stops the process at exit can make the checker fail.
    set(env QT_QPA_PLATFORM=xcb LP_NUM_THREADS=0 ${ARG_ENV})
    set(timeout 600)
  else()
    set(command ${name} --gtest_color=no)
    set(env "")
    set(timeout 900)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
    if(env)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(k RANGE ${last})
    math(EXPR n "${k} + 1")
    set(shard_env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${k} ${env})
    add_test(NAME ${name}_shard${n} COMMAND ${command})
    set_tests_properties(${name}_shard${n} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${shard_env}")
  endforeach()
endfunction()

# qrx_fuzz(<name> SOURCES ... DEPENDS ... CORPUS <dir>)
# A libFuzzer target (LLVMFuzzerTestOneInput). With QRX_FUZZ it is linked with
# -fsanitize=fuzzer; otherwise a small driver runs every file of the seed corpus once,
# and that run is a ctest.
function(qrx_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS" ${ARGN})
  if(QRX_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/corpus_driver.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name}_corpus COMMAND ${name} ${ARG_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QRX_HOME=${CMAKE_BINARY_DIR}/test.tmp/fuzz-home;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp" TIMEOUT 300)
endfunction()

# qrx_bench(<name> SOURCES ... DEPENDS ...)
function(qrx_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  # bench/bench_main.cpp: the allocator as the program sets it up, then the benchmarks.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qrx_platform_memory benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
endfunction()

# Adds every listed subfolder that exists, so a folder joins the build as soon as it has code.
function(qrx_add_existing)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The targets defined in `dir` and every folder below it, into `out`.
function(qrx_targets_below out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qrx_targets_below(below ${sub})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# With the sanitizers, every program of the tree under `dir` gets the sanitizer's start-up
# options (cmake/sanitizer_defaults.cpp), however it is started: by ctest, by a test, by a
# script or by hand.
function(qrx_add_sanitizer_defaults dir)
  if(NOT QRX_SANITIZE)
    return()
  endif()
  qrx_targets_below(targets ${dir})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
    endif()
  endforeach()
endfunction()
