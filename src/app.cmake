# The test window (TForm6, with its stored layout built in) and the program.
tt_embed_file(${CMAKE_CURRENT_SOURCE_DIR}/uTessarinTest.layout
  ${CMAKE_CURRENT_BINARY_DIR}/uTessarinTest.layout.cpp TForm6Layout)
add_library(TForm6 STATIC uTessarinTest.cpp ${CMAKE_CURRENT_BINARY_DIR}/uTessarinTest.layout.cpp)
tt_warnings(TForm6)
target_include_directories(TForm6 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(TForm6 PUBLIC tt_forms tt_indicators tt_rotor_access tt_conversions)

set(tessarin_sources TessarinTest.cpp)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/TessarinTest.rc)
  list(APPEND tessarin_sources TessarinTest.rc)
  configure_file(TessarinVersion.h.in ${CMAKE_CURRENT_BINARY_DIR}/TessarinVersion.h @ONLY)
  # windres reads these by name, so the build can't see them as dependencies.
  set_source_files_properties(TessarinTest.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/TessarinTest.manifest;${CMAKE_CURRENT_SOURCE_DIR}/TessarinTest.ico")
endif()
add_executable(TessarinTest WIN32 ${tessarin_sources})
tt_warnings(TessarinTest)
target_link_libraries(TessarinTest PRIVATE TForm6)
target_link_options(TessarinTest PRIVATE -municode)
target_include_directories(TessarinTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
