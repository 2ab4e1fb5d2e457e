# cmake -DSOURCE=file -DOUTPUT=file.cpp -DFUNCTION=name -P EmbedFile.cmake
# Writes a C++ file whose function `name` returns the bytes of SOURCE.
file(READ ${SOURCE} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
get_filename_component(name ${SOURCE} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated from ${name} at build time; edit that file instead.
#include <string_view>

namespace {
constexpr char bytes[] = {${bytes} '\\0'};
}

std::string_view ${FUNCTION}() { return {bytes, sizeof bytes - 1}; }
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
