# Test programs and layers compile their sources in batches (unity builds) unless turned off:
# most of a test file's compile time goes to the headers, templates and inline functions it
# shares with its neighbours, which a batch parses and generates once.
option(ZELKOR_UNITY "Compile the layers and test programs in batches of files (unity builds)" ON)
# (Sixteen files a batch take about a sixth less compile time than eight, and thirty-two about
# a tenth less again, in the layers at -O2 and in the test programs alike.)
set(ZELKOR_UNITY_BATCH_FILES 32 CACHE STRING "Files per batch of a unity build")

# No program is relinked while its tests run: every link of this build folder holds a shared
# lock on .binaries.lock, and the test command (scripts/test.sh) holds it alone while ctest
# runs, so a build started meanwhile waits for the tests, and the tests for its links.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "flock -s ${CMAKE_BINARY_DIR}/.binaries.lock")

# Tests and CPU: most tests keep a core busy while they run, but the window walks (the real
# window program on an X server of its own, driven by keys and screen shots) mostly wait for
# the program to answer. The test command (scripts/test.sh) gives ctest a resource file with
# a slot of "cpu" and one of "waiting" per core: every test takes one slot of its kind, so the
# walks run beside as many other tests as there are cores. A plain `ctest -jN` (no resource
# file) ignores the kinds and runs N tests of any kind.
# The walks start first in a build folder that has not timed its tests yet (ctest then orders by
# COST; afterwards by the times it measured): they are the longest, and they overlap the rest.
set(ZELKOR_WAITING_TEST_COST 60)

# zelkor_library(NAME DIRS d... [EXCLUDE_DIRS d...] [EXCLUDE_FILES f...] [LINKS l...])
# Collects every .cpp below DIRS (minus the excluded folders and files) into a
# static library; with no sources yet it is an interface library, so layers can
# exist before their first file.
function(zelkor_library name)
  cmake_parse_arguments(Z "" "" "DIRS;EXCLUDE_DIRS;EXCLUDE_FILES;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS Z_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS Z_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  foreach(file IN LISTS Z_EXCLUDE_FILES)
    list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Z_LINKS})
    zelkor_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Z_LINKS})
  endif()
endfunction()

# zelkor_unity(NAME): with ZELKOR_UNITY on, the target's sources are compiled in batches of
# ZELKOR_UNITY_BATCH_FILES files, one compiler run per batch: the headers, inline functions and
# templates they share are parsed and generated once per batch instead of once per file.
# A source that includes Xlib is compiled on its own: Xlib's macros (None, Status, Bool...)
# would reach the files after it in its batch. Sources with compile definitions of their own
# are compiled alone too (CMake leaves them out of the batches). A test whose fixture sits in its file's unnamed
# namespace while the test itself does not is fine in its own file, and so in a batch too (GCC
# warns about it only for files that are not the main one).
function(zelkor_unity name)
  if(ZELKOR_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZELKOR_UNITY_BATCH_FILES})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    get_target_property(sources ${name} SOURCES)
    foreach(src IN LISTS sources)
      file(STRINGS ${src} uses_xlib REGEX "^#include <X11/")
      if(uses_xlib)
        set_source_files_properties(${src} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# zelkor_test_dir(DIR LINKS l... [LABELS l...] [PCH h...] [WAITING filter]): one GoogleTest
# program per test folder, named after the folder (tests/core/mesh -> test_core_mesh); its
# tests carry the given ctest labels. PCH names more headers that most of its sources read.
# WAITING is a GoogleTest filter of the program's tests that mostly wait (see "Tests and CPU").
function(zelkor_test_dir dir)
  cmake_parse_arguments(Z "" "WAITING" "LINKS;LABELS;PCH" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" suffix "${dir}")
  set(name "test_${suffix}")
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${Z_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # Test code is built with the light optimisation level and, in the larger programs, with
  # the headers nearly every test reads parsed once: the test programs are most of the build,
  # and this takes about a third off their compile time. The layers they link keep their own
  # optimisation. The allocator's tests (which read released blocks on purpose) keep -O2: at
  # the light level GCC's flow checks warn about them. The CGAL references take the light level
  # too (their one batch is the build's longest compile: -O2 takes half as long again), without
  # GCC's false "may be used uninitialized" inside CGAL's headers at that level.
  set(light_level OFF)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT dir STREQUAL "core/alloc")
    target_compile_options(${name} PRIVATE -Og)
    set(light_level ON)
  endif()
  if(dir STREQUAL "generators_cgal" AND light_level)
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
  endif()
  list(LENGTH found source_count)
  zelkor_unity(${name})
  if(source_count GREATER_EQUAL 10)
    set(pch <gtest/gtest.h> <gmock/gmock.h> <algorithm> <functional> <map> <memory> <string>
      <vector>)
    if(NOT Z_LINKS MATCHES "^(zelkor_platform|zelkor_foundation|zelkor_alloc)$")
      list(APPEND pch "${PROJECT_SOURCE_DIR}/core/mesh/mesh.h"
        "${PROJECT_SOURCE_DIR}/core/document/document.h")
    endif()
    # The programs that precompile the same headers at the same level share one precompiled
    # header: the first makes it, the others use it (their own definitions do not reach these
    # headers).
    string(MD5 pch_key "${pch};${Z_PCH};${light_level}")
    get_property(pch_owner GLOBAL PROPERTY ZELKOR_TEST_PCH_${pch_key})
    if(pch_owner)
      target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
      set_property(GLOBAL PROPERTY ZELKOR_TEST_PCH_${pch_key} ${name})
      list(APPEND pch ${Z_PCH})
      target_precompile_headers(${name} PRIVATE ${pch})
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE
    ZELKOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZELKOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(labels)
  if(Z_LABELS)
    set(labels LABELS "${Z_LABELS}")
  endif()
  set(properties ENVIRONMENT "ZELKOR_ASSETS_DIR=${PROJECT_SOURCE_DIR}/assets" ${labels})
  if(Z_WAITING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${Z_WAITING}"
      PROPERTIES ${properties} RESOURCE_GROUPS cpu:1)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${Z_WAITING}"
      PROPERTIES ${properties} RESOURCE_GROUPS waiting:1 COST ${ZELKOR_WAITING_TEST_COST})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties} RESOURCE_GROUPS cpu:1)
  endif()
  set(ZELKOR_LAST_TEST ${name} PARENT_SCOPE)
endfunction()

# zelkor_layer_pch(NAME headers...): the standard headers and the project headers most of
# a layer's sources read, parsed once for the whole library.
function(zelkor_layer_pch name)
  target_precompile_headers(${name} PRIVATE <algorithm> <cmath> <cstdint> <functional> <map>
    <memory> <string> <string_view> <unordered_map> <unordered_set> <utility> <vector> ${ARGN})
endfunction()
