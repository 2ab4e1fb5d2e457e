# tt_manifest_rc(var): sets var to a resource script that builds the
# program's manifest (common controls 6, per-monitor resolution awareness)
# into a test or benchmark program, so that its controls and message boxes
# behave as in the program.
function(tt_manifest_rc var)
  set(rc ${CMAKE_BINARY_DIR}/program-manifest.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/src/TessarinTest.manifest\"\n")
  set(${var} ${rc} PARENT_SCOPE)
endfunction()
