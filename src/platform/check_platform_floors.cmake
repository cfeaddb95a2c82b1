# cmake -DROOT=src/platform -DLIST=files.txt -P check_platform_floors.cmake
#
# Fails when one of the platform's files named in LIST (a CMake list) includes, with quotes, a
# file of a higher floor. The floors, lowest first (docs/README.md, "What may include what"):
#
#   1  include/ (pmapi.h), values/ (desk_values.h)   the API and the values the desktop returns
#   2  internal/       the idioms (Guarded, the thread-safety marks) and the values two floors share
#   3  kernel/         file system, threads, failpoints, names
#   4  display/        the display service, its drivers, the compositor and text drawing
#   5  resources/      the resource compiler and the runtime resource table
#   6  core/           the window core: windows, queues, messages, input, painting
#   7  controls/       the built-in controls
#   8  startup/        WinInitialize: the controls registered, then the core's anchor block
#   9  testing/        the test desktop
#
# A file may include its own floor and those below. What a lower floor needs of a higher one it
# gets by registration (a hook or a feed the higher floor installs), never by an include. A path
# that climbs ("../") is refused as well: it would hide the folder it reaches.
set(floor_include 1)
set(floor_values 1)
set(floor_internal 2)
set(floor_kernel 3)
set(floor_display 4)
set(floor_resources 5)
set(floor_core 6)
set(floor_controls 7)
set(floor_startup 8)
set(floor_testing 9)

file(READ "${LIST}" files)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  if(NOT DEFINED floor_${folder})
    message(FATAL_ERROR "${file}: the folder ${folder}/ has no floor; give it one in "
                        "check_platform_floors.cmake and docs/README.md")
  endif()
  set(own ${floor_${folder}})
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    if(name MATCHES "(^|/)\\.\\./")
      message(FATAL_ERROR "${file}: includes \"${name}\"; name the folder from src/platform/")
    elseif(EXISTS "${dir}/${name}" OR EXISTS "${ROOT}/${folder}/include/${name}")
      set(target ${folder})  # beside the file, or the folder's exported header (testing/include)
    elseif(name STREQUAL "pmapi.h")
      set(target include)
    elseif(name STREQUAL "desk_values.h")
      set(target values)
    elseif(name MATCHES "/")
      string(REGEX REPLACE "/.*" "" target "${name}")
    else()
      message(FATAL_ERROR "${file}: includes \"${name}\", which is in no floor of the platform")
    endif()
    if(NOT DEFINED floor_${target})
      message(FATAL_ERROR "${file}: includes \"${name}\", which is in no floor of the platform")
    endif()
    if(floor_${target} GREATER own)
      message(FATAL_ERROR "${file}: ${folder}/ (floor ${own}) includes \"${name}\" of ${target}/ "
                          "(floor ${floor_${target}}), a higher floor; let ${target}/ register "
                          "what ${folder}/ must call instead (docs/README.md)")
    endif()
  endforeach()
endforeach()
