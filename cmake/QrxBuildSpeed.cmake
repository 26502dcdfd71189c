# Build speed: precompiled headers, unity builds of the test programs and a faster linker.
# Most of a translation unit's compile time is spent parsing the standard library and
# GoogleTest; these are parsed once per build instead of once per file.

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT QRX_FUZZ)
  set(qrx_speed_default ON)
else()
  set(qrx_speed_default OFF)
endif()
option(QRX_PCH "Precompile the standard library and GoogleTest headers" ${qrx_speed_default})
# A test program's files are compiled a few to a unit: the test framework's and the standard
# library's templates are then made once per unit instead of once per file, which takes a
# test program's compile to about a third. A file whose file-local names (fixtures, helpers,
# tables) clash with another file's of the same program sets SKIP_UNITY_BUILD_INCLUSION in its
# folder and is compiled on its own.
option(QRX_UNITY_TESTS "Compile the test programs as unity builds" ON)
# lld, not mold: the mold of Debian 12 (1.10) starts the read-only-after-relocation range at
# the thread-local .tbss, outside every mapped segment; about one link in a thousand then made
# a program that stopped before main ("cannot apply additional memory protection after
# relocation"), which program depending on the exact layout of its code. scripts/check-relro
# checks every program the build links.
option(QRX_LLD "Link with lld when it is installed" ON)

if(QRX_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  find_program(QRX_LLD_PROGRAM ld.lld)
  if(QRX_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The headers most files include. Kept to the standard library and the test framework: the
# program's own headers change too often to be worth a rebuild of everything.
set(QRX_PCH_STD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <iterator> <limits> <map> <memory> <optional> <set> <sstream>
  <string> <string_view> <utility> <vector>)

# Two precompiled headers, one for the program's libraries and executables, one for the test
# programs; every target reuses one of them. A precompiled header is only used with the flags
# it was made with, so both are made position independent (the Qt code needs -fPIC anyway)
# and every target that reuses them gets -fPIC as well.
if(QRX_PCH)
  set(qrx_pch_anchor ${CMAKE_BINARY_DIR}/pch/anchor.cpp)
  if(NOT EXISTS ${qrx_pch_anchor})
    file(WRITE ${qrx_pch_anchor} "// Compiled only to make the precompiled headers.\n")
  endif()
  add_library(qrx_pch_code OBJECT ${qrx_pch_anchor})
  target_compile_options(qrx_pch_code PRIVATE -fPIC)
  target_precompile_headers(qrx_pch_code PRIVATE ${QRX_PCH_STD_HEADERS})
  add_library(qrx_pch_tests OBJECT ${qrx_pch_anchor})
  target_compile_options(qrx_pch_tests PRIVATE -fPIC)
  target_link_libraries(qrx_pch_tests PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(qrx_pch_tests PRIVATE ${QRX_PCH_STD_HEADERS} <gtest/gtest.h>
                            <gmock/gmock.h>)
endif()

# Gives every C++ target below <dir> one of the precompiled headers. A target compiled with
# its own optimisation level keeps parsing its headers (a precompiled header made at -O0
# does not fit it).
function(qrx_apply_pch dir)
  if(NOT QRX_PCH)
    return()
  endif()
  qrx_targets_below(targets ${dir})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR t MATCHES "^qrx_pch_")
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options MATCHES "-O[0-9s]")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    target_compile_options(${t} PRIVATE -fPIC)
    if(libs MATCHES "GTest::")
      target_precompile_headers(${t} REUSE_FROM qrx_pch_tests)
    else()
      target_precompile_headers(${t} REUSE_FROM qrx_pch_code)
    endif()
  endforeach()
endfunction()
