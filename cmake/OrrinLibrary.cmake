# orrin_add_library(NAME DIR [DEPS ...] [EXCLUDE SUBDIR ...])
# Builds the static library NAME from every source file under DIR (recursively),
# leaving out the subfolders EXCLUDE names (libraries of their own); new source
# files are picked up at the next build without touching this file.
function(orrin_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${excluded}/")
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    orrin_library_compile_settings(${name})
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orrin_compile_in_batches(TARGET SIZE)
# Compiles the target's sources in batches of SIZE (a unity build). A source
# included in a batch counts as a header to GCC, which then warns of every
# class with a member (or a test with a fixture) of a type in an anonymous
# namespace: that warning is off for them.
function(orrin_compile_in_batches name size)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# orrin_library_compile_settings(TARGET)
# What every static library of the framework compiles with: the precompiled
# standard headers of orrin_libpch (CMakeLists.txt), which most of its sources
# include; parsing them took a third to half of a source's compile time. C
# sources (the generated formula parser) are compiled without.
function(orrin_library_compile_settings name)
  # A library's sources compiled in batches of 16: each batch parses the
  # headers they share and instantiates the templates they use once, not once
  # per source (a fifth less compile time in every configuration). Sources
  # with options of their own are compiled alone. Names of file scope must
  # therefore differ between the sources of a library.
  if(ORRIN_UNITY_LIBRARIES)
    orrin_compile_in_batches(${name} 16)
  endif()
  if(TARGET orrin_libpch)
    target_precompile_headers(${name} REUSE_FROM orrin_libpch)
    get_target_property(sources ${name} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# orrin_test_compile_settings(TARGET)
# What every test program compiles with: the precompiled standard and
# GoogleTest headers of orrin_testpch (tests/CMakeLists.txt), and in optimised
# builds -Og. The code under test is compiled as its own library is; only the
# test sources (and the inline code they instantiate) are optimised less:
# -Og compiles them in about half the time -O3 takes, and 10-30 % faster than -O1.
function(orrin_test_compile_settings name)
  if(TARGET orrin_testpch AND NOT name STREQUAL "orrin_testpch")
    target_precompile_headers(${name} REUSE_FROM orrin_testpch)
  endif()
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
  # Under ASan + UBSan a test object gets every check the libraries get,
  # globals' redzones included: it carries a copy of each inline function of
  # the framework that it calls (templates, functions defined in headers),
  # the linker keeps the first copy it meets for the whole program, and the
  # test's objects come first on the link line, so the libraries' own calls
  # run the test's copy too. (tests/sanitizer shows that wrong calls are
  # reported there.) The redzones guard the string literals and header
  # constants of that code as well; GCC gives none to the static locals of
  # inline functions, or to other variables of which each object may hold a
  # copy, in any object. Test objects are compiled at -Og as the libraries
  # are: since the whole program runs their copies of the framework's inline
  # code, at -O0 the instrumented tests' CPU-heavy cases took a fifth more
  # time, for objects half as large again and no less compile time. (-O1 took
  # 2.6 times as long to compile.) AddressSanitizer's checks there are calls
  # into its run-time rather than inline code: the same checks and reports,
  # in three quarters of the compile time.
  if(ORRIN_SANITIZE)
    target_compile_options(${name} PRIVATE --param=asan-instrumentation-with-call-threshold=0)
  endif()
  # g++ 12 at -O3 reports false -Wrestrict and -Wmaybe-uninitialized warnings
  # inside the standard library's string and vector code that tests inline
  # (GCC bugs 105329 and 105562).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
endfunction()

# orrin_add_test_suite(DIR [SHARDS N] DEPS ...)
# One GoogleTest program per test folder: every tests/DIR/*.cpp (new files are
# picked up at the next build) goes into test_<DIR, "/" as "_">, linked with
# DEPS. The files whose name contains "RealTime" or "Allocation" go into a
# second program, test_<DIR>_alloc, which also links the counting global
# operator new (tests/support/alloc) that no other test program sees.
# ctest runs each program once, all its tests in one process (named as its
# program and labelled so, ctest -L test_core; a failure's output names the
# test): starting a program for each test took nine tenths of the release
# tests' time, and under ASan starting an instrumented program and
# LeakSanitizer's scan at its exit three quarters. SHARDS splits a long
# program's run into N processes, each running every Nth test (GoogleTest's
# sharding; named PROGRAM/0 ... PROGRAM/N-1), so that the cores stay busy to
# the end instead of waiting for one long program. With
# ORRIN_TEST_PROCESS_PER_TEST ctest lists and runs every test by its own name
# ("Suite.Test") in a process of its own, labelled with its program.
function(orrin_add_test_suite dir)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  set(counting ${sources})
  list(FILTER counting INCLUDE REGEX "/[^/]*(RealTime|Allocation)[^/]*\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/[^/]*(RealTime|Allocation)[^/]*\\.cpp$")
  string(REPLACE "/" "_" prefix "${dir}")
  if(sources)
    _orrin_add_test_program(test_${prefix} "${sources}" ${ARG_SHARDS} ${ARG_DEPS})
  endif()
  if(counting)
    _orrin_add_test_program(test_${prefix}_alloc "${counting}" 1 ${ARG_DEPS} orrin_alloccounter)
  endif()
endfunction()

function(_orrin_add_test_program name sources shards)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} orrin_testsupport GTest::gtest GTest::gmock)
  orrin_test_compile_settings(${name})
  # Test files share most of what they include and instantiate (the fixtures,
  # GoogleTest, the subsystem's headers): compiled in batches of 32, a
  # program builds in about a third of the time its files take one by one
  # (batches of 8 took a third more again, each instantiating it all anew).
  if(ORRIN_UNITY_TESTS)
    orrin_compile_in_batches(${name} 32)
  endif()
  if(ORRIN_TEST_PROCESS_PER_TEST)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 LABELS ${name})
  elseif(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 3600 LABELS ${name})
  else()
    # The shards start first: ctest begins with the tests of the highest cost.
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/${shard} COMMAND ${name})
      set_tests_properties(${name}/${shard} PROPERTIES TIMEOUT 3600 LABELS ${name} COST ${shards}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# orrin_test_program(VAR DIR/FILE.cpp)
# Sets VAR to the test program that tests/DIR/FILE.cpp is built into.
function(orrin_test_program var file)
  get_filename_component(dir ${file} DIRECTORY)
  get_filename_component(stem ${file} NAME_WE)
  string(REPLACE "/" "_" prefix "${dir}")
  if(stem MATCHES "RealTime|Allocation")
    set(${var} test_${prefix}_alloc PARENT_SCOPE)
  else()
    set(${var} test_${prefix} PARENT_SCOPE)
  endif()
endfunction()

# orrin_test_file(DIR/FILE.cpp [DEFINITIONS NAME=VALUE ...] [DEPENDS TARGET ...])
# What one test file needs beyond its folder's program: preprocessor
# definitions (generator expressions such as $<TARGET_FILE:tool> are fine),
# and targets that must be built before its program (a tool or library it
# runs or loads). Call it after the orrin_add_test_suite of the file's folder.
# The definitions are given to the whole program, so that the file stays in
# its program's batches (a file with definitions of its own is compiled
# alone, instantiating anew all that its batch shares: a tenth of a test
# program's compile time each): a name two files define must have one value
# in a program.
function(orrin_test_file file)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS;DEPENDS" ${ARGN})
  set(source ${CMAKE_SOURCE_DIR}/tests/${file})
  orrin_test_program(program ${file})
  if(NOT EXISTS ${source} OR NOT TARGET ${program})
    message(FATAL_ERROR "orrin_test_file: no test program builds tests/${file}")
  endif()
  get_target_property(defined ${program} ORRIN_TEST_FILE_DEFINITIONS)
  if(NOT defined)
    set(defined "")
  endif()
  foreach(definition ${ARG_DEFINITIONS})
    string(REGEX REPLACE "=.*" "" name "${definition}")
    foreach(previous ${defined})
      string(REGEX REPLACE "=.*" "" previous_name "${previous}")
      if(previous_name STREQUAL name AND NOT previous STREQUAL definition)
        message(FATAL_ERROR "orrin_test_file: tests/${file} defines ${name} otherwise than another file of ${program}")
      endif()
    endforeach()
    if(NOT definition IN_LIST defined)
      list(APPEND defined "${definition}")
      target_compile_definitions(${program} PRIVATE "${definition}")
    endif()
  endforeach()
  set_target_properties(${program} PROPERTIES ORRIN_TEST_FILE_DEFINITIONS "${defined}")
  if(ARG_DEPENDS)
    add_dependencies(${program} ${ARG_DEPENDS})
  endif()
endfunction()
