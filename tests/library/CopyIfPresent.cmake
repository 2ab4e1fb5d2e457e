# cmake -DSOURCE=file -DDESTINATION=folder -P CopyIfPresent.cmake
# Copies SOURCE into DESTINATION when it exists and removes an earlier copy
# when it does not, so the folder always mirrors what was built.
get_filename_component(name "${SOURCE}" NAME)
file(MAKE_DIRECTORY "${DESTINATION}")
if(EXISTS "${SOURCE}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}/${name}" ONLY_IF_DIFFERENT)
else()
  file(REMOVE "${DESTINATION}/${name}")
endif()
