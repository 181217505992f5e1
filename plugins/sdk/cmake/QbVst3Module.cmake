# qb_add_vst3_module(NAME n SOURCES ... [LIBS ...] [DEFINITIONS ...] [OUTPUT_DIR dir] [NO_INSTALL])
# Builds a plug-in module as a bundle dir/n.vst3/Contents/x86_64-linux/n.so (dir defaults to
# build/vst3) with the SDK's entry points, exporting only those and hiding everything else,
# so that two modules in one host never share a module-wide static. A bundle carries no
# run-time search path: it must load from wherever a user copies it.
function(qb_add_vst3_module)
  cmake_parse_arguments(M "NO_INSTALL" "NAME;OUTPUT_DIR" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${CMAKE_BINARY_DIR}/vst3)
  endif()
  set(bundle ${M_OUTPUT_DIR}/${M_NAME}.vst3)
  add_library(${M_NAME} MODULE ${M_SOURCES})
  target_link_libraries(${M_NAME} PRIVATE qb::config qb::vstsdk qb::vstsdk_module ${M_LIBS})
  target_compile_definitions(${M_NAME} PRIVATE ${M_DEFINITIONS})
  set_target_properties(${M_NAME} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${M_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON INSTALL_RPATH ""
    QB_VST3_BUNDLE ${bundle})
  qb_module_exports(${M_NAME} SYMBOLS GetPluginFactory ModuleEntry ModuleExit InitDll ExitDll)
  if(NOT M_NO_INSTALL)
    qb_install(TARGETS ${M_NAME} DESTINATION lib/vst3/${M_NAME}.vst3/Contents/x86_64-linux)
  endif()
endfunction()

# qb_add_plain_vst3_module(NAME n FROM module LIBS lib ... [LINK external ...] [OUTPUT_DIR dir]):
# a copy of a module built without the sanitizers, from the same sources, for a general host's
# process: that process is not built with them, and one preloaded into it does not get through
# its exit cleanly. LIBS are the project's static libraries the module links (its closure); the
# copy compiles their sources with their include directories, definitions and options, and
# links only LINK beside the C++ runtime. Never installed.
function(qb_add_plain_vst3_module)
  cmake_parse_arguments(P "" "NAME;FROM;OUTPUT_DIR" "LIBS;LINK" ${ARGN})
  set(sources)
  foreach(tgt IN ITEMS ${P_FROM} ${P_LIBS})
    get_target_property(dir ${tgt} SOURCE_DIR)
    get_target_property(tgt_sources ${tgt} SOURCES)
    foreach(src IN LISTS tgt_sources)
      if(IS_ABSOLUTE ${src})
        list(APPEND sources ${src})
      else()
        list(APPEND sources ${dir}/${src})
      endif()
    endforeach()
  endforeach()
  qb_add_vst3_module(NAME ${P_NAME} SOURCES ${sources} OUTPUT_DIR ${P_OUTPUT_DIR} NO_INSTALL)
  set_target_properties(${P_NAME} PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS ""
    LINK_LIBRARIES "qb::config;${P_LINK};${CMAKE_DL_LIBS}")
  target_sources(${P_NAME} PRIVATE $<TARGET_PROPERTY:qb_vstsdk_module,INTERFACE_SOURCES>)
  # Usage requirements evaluate over each library's own link closure.
  foreach(tgt IN ITEMS ${P_FROM} ${P_LIBS})
    target_include_directories(${P_NAME} PRIVATE $<TARGET_PROPERTY:${tgt},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${P_NAME} PRIVATE $<TARGET_PROPERTY:${tgt},COMPILE_DEFINITIONS>)
    target_compile_options(${P_NAME} PRIVATE
      $<FILTER:$<TARGET_PROPERTY:${tgt},COMPILE_OPTIONS>,EXCLUDE,sanitize|omit-frame-pointer>)
  endforeach()
  qb_module_exports(${P_NAME} SYMBOLS GetPluginFactory ModuleEntry ModuleExit InitDll ExitDll)
endfunction()
