# cmake -DCOMPILER=... -DSOURCE=EntryListCompiles.cpp -DINCLUDES=a;b -P
# EntryListCompiles.cmake: compiles SOURCE once per case below. The entry
# with its description must compile; each other must fail, and for its own
# reason (the diagnostic's pattern), so that a source broken otherwise does
# not pass for a rejected entry.
set(cases
  "1=compiles"
  "2=ROTORCHECK_ENTRY.* (requires 4 arguments|too few arguments)"
  "3=ROTORCHECK_DESCRIBED"
  "4=EachShownTextNeedsOneControl")
set(include_flags "")
foreach(folder IN LISTS INCLUDES)
  list(APPEND include_flags -I${folder})
endforeach()
set(failed "")
foreach(case IN LISTS cases)
  string(REGEX REPLACE "=.*" "" number "${case}")
  string(REGEX REPLACE "^[0-9]+=" "" expected "${case}")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -DSEVENTH=${number} ${include_flags} ${SOURCE}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "compiles")
    if(NOT status EQUAL 0)
      string(APPEND failed "case ${number} should compile:\n${output}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failed "case ${number} compiled; it should fail with \"${expected}\"\n")
  elseif(NOT output MATCHES "${expected}")
    string(APPEND failed "case ${number} failed, but not with \"${expected}\":\n${output}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
