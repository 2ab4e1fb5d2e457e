# GoogleTest, compiled from the system's sources for whichever target this build makes.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Windows of tests running side by side would take each other's focus and
# clicks: under Wine, every test that may open windows holds this lock. In
# the 32-bit test machine each such test takes one of several displays
# instead, each with Wine prefixes of its own (tests/guest32/run-suite.sh),
# so that there window tests run side by side, one to a display.
if(TT_GUEST_RUN)
  set(TT_DESKTOP_LOCK RESOURCE_GROUPS display:1 LABELS desktop)
else()
  set(TT_DESKTOP_LOCK RESOURCE_LOCK wine_desktop LABELS desktop)
endif()

# In the 32-bit test machine every process start costs seconds, so there a
# test program is one CTest test running all its cases, with a time limit
# measured there (TT_GUEST_PROGRAM_TIMEOUT: the longest, rotorcheck_tests,
# took 11 to 14 minutes whole on 6 processors, and the machine gets 2 on a
# 2-core host);
# elsewhere CTest discovers each case as a test of its own.
set(TT_GUEST_PROGRAM_TIMEOUT 2400 CACHE STRING
  "Seconds one test program may take in the 32-bit test machine")

# tt_gtest_tests(name PREFIX prefix GUEST_SHARDS n PROPERTIES ...): the tests
# of GoogleTest program <name>, each name starting with prefix (may be
# empty). GUEST_SHARDS: in the 32-bit test machine the program runs as n
# CTest tests side by side, each running every n-th of its cases
# (GoogleTest's sharding), and these start first: a program is split for
# being among the longest there.
function(tt_gtest_tests name)
  cmake_parse_arguments(T "" "PREFIX;GUEST_SHARDS" "PROPERTIES" ${ARGN})
  if(TT_GUEST_RUN AND T_GUEST_SHARDS)
    math(EXPR last "${T_GUEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(test ${T_PREFIX}${name}.${number}of${T_GUEST_SHARDS})
      add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${test} PROPERTIES ${T_PROPERTIES} TIMEOUT ${TT_GUEST_PROGRAM_TIMEOUT}
        COST 1000)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
        GTEST_TOTAL_SHARDS=${T_GUEST_SHARDS} GTEST_SHARD_INDEX=${shard})
    endforeach()
  elseif(TT_GUEST_RUN)
    set(test ${T_PREFIX}${name})
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES ${T_PROPERTIES} TIMEOUT ${TT_GUEST_PROGRAM_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_PREFIX "${T_PREFIX}" PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  endif()
endfunction()

# tt_gtest(name [OWN_MAIN] [NO_WINDOWS] [GUEST_SHARDS n] SOURCES ... LIBS ...
# PROPERTIES ...): a GoogleTest program and its tests (tt_gtest_tests).
# OWN_MAIN: the sources bring their own main(). NO_WINDOWS: the program opens
# no windows and may run beside those that do.
function(tt_gtest name)
  cmake_parse_arguments(T "OWN_MAIN;NO_WINDOWS" "GUEST_SHARDS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tt_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(lock "")
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
    if(NOT T_NO_WINDOWS)
      set(lock ${TT_DESKTOP_LOCK})
    endif()
  endif()
  tt_gtest_tests(${name} GUEST_SHARDS "${T_GUEST_SHARDS}" PROPERTIES ${lock} ${T_PROPERTIES})
endfunction()
