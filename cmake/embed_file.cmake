# Writes the bytes of INPUT as a C++ array NAME (with NAME_SIZE) into OUTPUT, in namespace
# NAMESPACE: a file the program carries inside itself (the window's icon), read at build time
# from the source tree without any tool beyond CMake.
#
#     cmake -DINPUT=icon.png -DOUTPUT=icon_png.cpp -DNAME=ICON_PNG -DNAMESPACE=host::window -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Made by cmake/embed_file.cmake from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "extern const uint8_t ${NAME}[];\nextern const size_t ${NAME}_SIZE;\n"
  "const uint8_t ${NAME}[] = {\n    ${bytes}\n};\n"
  "const size_t ${NAME}_SIZE = ${size};\n\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
