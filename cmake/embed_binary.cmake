# Turns a binary file into a C++ source holding its bytes as a constant array, at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> [-DSIZE=<bytes>] [-DHEADER=<include>]
#         -P embed_binary.cmake
# SIZE, when given, is the exact size the file must have (the build fails otherwise, so a
# truncated or wrong image never reaches the program). HEADER is included first so the array
# gets the declaration, and with it the linkage, that the rest of the program sees.

foreach(required INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_binary: ${required} is not set")
  endif()
endforeach()

file(SIZE "${INPUT}" input_size)
if(DEFINED SIZE AND NOT input_size EQUAL SIZE)
  message(FATAL_ERROR "embed_binary: ${INPUT} holds ${input_size} bytes, ${SIZE} expected")
endif()
if(input_size EQUAL 0)
  message(FATAL_ERROR "embed_binary: ${INPUT} is empty")
endif()

file(READ "${INPUT}" hex HEX)
# 16 bytes a line: "0x12, " each.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f], " 16 line_of_bytes)
string(REGEX REPLACE "(${line_of_bytes})" "\\1\n    " bytes "${bytes}")
string(REPLACE ", \n" ",\n" bytes "${bytes}")
string(STRIP "${bytes}" bytes)

set(include_line "")
if(DEFINED HEADER)
  set(include_line "#include \"${HEADER}\"\n\n")
endif()

get_filename_component(input_name "${INPUT}" NAME)
set(text "// Generated from ${input_name} by embed_binary.cmake at build time. Do not edit.\n#include <cstdint>\n\n${include_line}extern const uint8_t ${SYMBOL}[${input_size}];\nconst uint8_t ${SYMBOL}[${input_size}] = {\n    ${bytes}\n};\n")

# Rewritten only when it changes, so an unchanged image compiles nothing again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
