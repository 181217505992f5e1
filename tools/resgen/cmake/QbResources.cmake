# qb_add_resources(TARGET t MANIFEST file SYMBOL ns::function [REGISTER])
# Draws the images of a manifest at build time (qb318-resgen) into
# <binary dir>/<t>_resources/, and compiles them into target t as a resource table returned
# by SYMBOL; REGISTER makes it the module's own table (found by name without regard to case).
function(qb_add_resources)
  cmake_parse_arguments(R "REGISTER" "TARGET;MANIFEST;SYMBOL" "" ${ARGN})
  if(QB_FUZZ)
    return()
  endif()
  get_filename_component(manifest ${R_MANIFEST} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}_resources)
  set(table ${dir}/${R_TARGET}_resources.cpp)
  set(extra)
  if(R_REGISTER)
    set(extra --register)
  endif()
  # Font libraries keep caches for the life of the process and start threads of their own
  # that the thread sanitizer cannot see into; the drawing step is single-threaded, so a
  # sanitizer build reports on neither.
  qb_build_step(step "drawing the images of ${R_MANIFEST} (qb318-resgen)")
  add_custom_command(OUTPUT ${table}
    COMMAND ${step} ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      TSAN_OPTIONS=report_bugs=0
      $<TARGET_FILE:qb_resgen> --manifest ${manifest} --out ${dir} --table ${table} --symbol ${R_SYMBOL} ${extra}
    DEPENDS qb_resgen ${manifest}
    COMMENT "Drawing the images of ${R_MANIFEST}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE ${table})
endfunction()

# qb_add_qt_resources(TARGET t MANIFEST file NAME name [PREFIX /path])
# Draws the images of a manifest at build time into <binary dir>/<name>/ with a Qt resource
# collection listing them under PREFIX (default /), and compiles that with Qt's rcc into
# target t. rcc's initialiser is qInitResources_<name>(): a static library calls it through
# Q_INIT_RESOURCE(name) so that the linker keeps the images.
function(qb_add_qt_resources)
  cmake_parse_arguments(R "" "TARGET;MANIFEST;NAME;PREFIX" "" ${ARGN})
  if(QB_FUZZ)
    return()
  endif()
  if(NOT R_PREFIX)
    set(R_PREFIX /)
  endif()
  get_filename_component(manifest ${R_MANIFEST} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME})
  set(qrc ${dir}/${R_NAME}.qrc)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${R_NAME}.cpp)
  # One step draws and compiles: rcc must see every image the drawing changed, also when the
  # collection's text stays the same.
  qb_build_step(step "drawing the images of ${R_MANIFEST} (qb318-resgen)")
  add_custom_command(OUTPUT ${source}
    COMMAND ${step} ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      TSAN_OPTIONS=report_bugs=0
      $<TARGET_FILE:qb_resgen> --manifest ${manifest} --out ${dir} --qrc ${qrc} --prefix ${R_PREFIX}
    COMMAND Qt6::rcc --name ${R_NAME} --output ${source} ${qrc}
    DEPENDS qb_resgen ${manifest}
    COMMENT "Drawing and compiling the images of ${R_MANIFEST}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE ${source})
endfunction()
