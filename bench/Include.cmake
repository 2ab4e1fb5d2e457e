# Adds the benchmarks to a build tree that bench/run.sh configures, passed as
# -DCMAKE_PROJECT_TessarinTest_INCLUDE=<this file>. It runs right after the
# root's project(); the deferred call reads Targets.cmake at the end of the
# root, so the benchmarks build with the same options and see every target.
set(TT_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${TT_BENCH_DIR}/Targets.cmake)
