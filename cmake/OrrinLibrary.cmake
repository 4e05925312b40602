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
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orrin_test_compile_settings(TARGET)
# What every test program compiles with: the precompiled standard and
# GoogleTest headers of orrin_testpch (tests/CMakeLists.txt), and in optimised
# builds -O1. The code under test is compiled as its own library is; only the
# test sources (and the inline code they instantiate) are optimised less,
# which halves the time to compile them.
function(orrin_test_compile_settings name)
  if(TARGET orrin_testpch AND NOT name STREQUAL "orrin_testpch")
    target_precompile_headers(${name} REUSE_FROM orrin_testpch)
  endif()
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  # g++ 12 at -O3 reports false -Wrestrict and -Wmaybe-uninitialized warnings
  # inside the standard library's string and vector code that tests inline
  # (GCC bugs 105329 and 105562).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
endfunction()

# orrin_add_test_suite(DIR DEPS ...)
# One GoogleTest executable per test source under tests/DIR, named
# test_<DIR>_<file name>, so that suites build and fail independently. Test files
# whose name contains "RealTime" or "Allocation" also link the counting global
# operator new (tests/support/alloc), which no other test program sees.
function(orrin_add_test_suite dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  string(REPLACE "/" "_" prefix "${dir}")
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(name test_${prefix}_${stem})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} orrin_testsupport GTest::gtest GTest::gmock)
    orrin_test_compile_settings(${name})
    if(stem MATCHES "RealTime|Allocation")
      target_link_libraries(${name} PRIVATE orrin_alloccounter)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
