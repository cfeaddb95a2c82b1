# talvero_add_resources(target rcfile)
#
# Compiles the resource script `rcfile` at build time (with talvero_rc, built once for the whole
# tree by src/platform/resources/rc) into a C++ source in the calling directory's binary dir,
# and adds that source to `target`. The source registers its tables from a static initializer;
# being one of the target's own sources (not a library member) it is always linked.
# A syntax error in the script is reported as file:line and fails the build.
function(talvero_add_resources target rcfile)
  if(NOT TARGET talvero_rc)
    message(FATAL_ERROR "talvero_add_resources: the resource compiler (talvero_rc) is not defined")
  endif()
  get_filename_component(rc_abs "${rcfile}" ABSOLUTE)
  get_filename_component(rc_stem "${rc_abs}" NAME_WE)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_stem}_rc.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND talvero_rc "${rc_abs}" -o "${generated}"
    DEPENDS talvero_rc "${rc_abs}"
    COMMENT "Compiling resources ${rc_stem}.rc for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
  # The generated source includes resources/runtime/resource_table.h from the platform.
  target_link_libraries(${target} PRIVATE talvero_platform)
endfunction()
