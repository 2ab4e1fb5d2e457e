# tt_rotor_fixture(name source [def]): a test rotor library, built as
# fixtures/<name>/rotor.dll in the build tree, so each test picks its own
# library by pointing the DLL search at that folder.
function(tt_rotor_fixture name source)
  set(target fixture_${name})
  add_library(${target} SHARED ${source} ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/sample-rotor)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME rotor PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures/${name}
    # Each fixture's import library apart: they all share the name librotor.dll.a.
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Undecorated names in the .def map to the stdcall symbols (Add -> Add@16).
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
  add_dependencies(tt_fixtures ${target})
endfunction()
