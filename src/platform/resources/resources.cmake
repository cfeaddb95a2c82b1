# talvero_add_resources(target rcfile)
#
# Compiles the resource script `rcfile` at build time (with talvero_rc, built once for the whole
# tree by src/platform/resources/rc) into a C++ source in the calling directory's binary dir,
# and links it into `target`. The source registers its tables from a static initializer; being
# an object of the target itself (not a library member) it is always linked.
# A syntax error in the script is reported as file:line and fails the build.
#
# The generated source includes the platform's resource table, an internal header: it is
# compiled in an object library of its own, so that `target` itself still sees the API only.
function(talvero_add_resources target rcfile)
  get_filename_component(rc_abs "${rcfile}" ABSOLUTE)
  get_filename_component(rc_stem "${rc_abs}" NAME_WE)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_stem}_rc.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND talvero_rc "${rc_abs}" -o "${generated}"
    DEPENDS talvero_rc "${rc_abs}"
    COMMENT "Compiling resources ${rc_stem}.rc for ${target}"
    VERBATIM)
  add_library(${target}_${rc_stem}_rc OBJECT "${generated}")
  target_link_libraries(${target}_${rc_stem}_rc PRIVATE talvero_platform_internal)
  target_link_libraries(${target} PRIVATE ${target}_${rc_stem}_rc)
endfunction()
