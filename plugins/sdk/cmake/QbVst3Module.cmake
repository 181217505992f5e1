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

# qb_vst3_scanner_preload(<var>)
# Sets var to what a general host's scanner (not built with the sanitizers) must preload to
# load a module of this build: the sanitizer runtimes of an address-sanitizer build, else "".
function(qb_vst3_scanner_preload var)
  set(preload "")
  if(QB_SANITIZE STREQUAL "address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
      OUTPUT_VARIABLE ubsan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${asan_runtime} ${ubsan_runtime}")
  endif()
  set(${var} "${preload}" PARENT_SCOPE)
endfunction()
