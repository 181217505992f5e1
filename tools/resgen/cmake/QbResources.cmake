# qb_add_resources(TARGET t MANIFEST file SYMBOL ns::function [REGISTER])
# Draws the images of a manifest at build time (qb318-resgen) into
# <binary dir>/<t>_resources/, and compiles them into target t as a resource table returned
# by SYMBOL; REGISTER makes it the module's own table (found by name without regard to case).
function(qb_add_resources)
  cmake_parse_arguments(R "REGISTER" "TARGET;MANIFEST;SYMBOL" "" ${ARGN})
  if(QB_FUZZ OR NOT TARGET qb_resgen)
    return()
  endif()
  get_filename_component(manifest ${R_MANIFEST} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}_resources)
  set(table ${dir}/${R_TARGET}_resources.cpp)
  set(extra)
  if(R_REGISTER)
    set(extra --register)
  endif()
  # Font libraries keep caches for the life of the process; the sanitizer build must not call
  # them leaks.
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:qb_resgen> --manifest ${manifest} --out ${dir} --table ${table} --symbol ${R_SYMBOL} ${extra}
    DEPENDS qb_resgen ${manifest}
    COMMENT "Drawing the images of ${R_MANIFEST}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE ${table})
endfunction()
