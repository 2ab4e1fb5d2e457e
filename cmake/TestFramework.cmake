# GoogleTest, compiled from the system's sources for whichever target this build makes.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Windows of tests running side by side would take each other's focus and
# clicks: under Wine, every test that may open windows holds this lock.
set(TT_DESKTOP_LOCK RESOURCE_LOCK wine_desktop)

# tt_gtest(name [OWN_MAIN] [NO_WINDOWS] SOURCES ... LIBS ... PROPERTIES ...): a
# GoogleTest program whose cases CTest discovers at test time (through Wine on
# the Windows build). OWN_MAIN: the sources bring their own main().
# NO_WINDOWS: the program opens no windows and may run beside those that do.
function(tt_gtest name)
  cmake_parse_arguments(T "OWN_MAIN;NO_WINDOWS" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 120 ${lock} ${T_PROPERTIES})
endfunction()
