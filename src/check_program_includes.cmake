# cmake -DLIST=files.txt -P check_program_includes.cmake
#
# Fails when one of the files named in LIST (a CMake list) includes, with quotes, anything but pmapi.h (the platform's API) and
# talvero.h (the program's own header). The program's include path holds nothing else; this
# catches a path written out ("../platform/core/core.h") as well.
file(READ "${LIST}" files)
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    if(NOT name STREQUAL "pmapi.h" AND NOT name STREQUAL "talvero.h")
      message(FATAL_ERROR "${file}: the program includes \"${name}\"; it may include only "
                          "pmapi.h (the platform's API) and talvero.h")
    endif()
  endforeach()
endforeach()
