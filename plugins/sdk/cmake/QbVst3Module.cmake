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

# qb_target_sources_absolute(out target ...): the targets' sources as absolute paths.
function(qb_target_sources_absolute out)
  set(result)
  foreach(target IN LISTS ARGN)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(target_sources ${target} SOURCES)
    foreach(src IN LISTS target_sources)
      if(IS_ABSOLUTE ${src})
        list(APPEND result ${src})
      else()
        list(APPEND result ${dir}/${src})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qb_add_plain_vst3_modules(MODULES m ... LIBS lib ... [LINK external ...] OUTPUT_DIR dir): copies
# of modules built without the sanitizers, from the same sources, for a general host's process:
# that process is not built with them, and one preloaded into it does not get through its exit
# cleanly. Each copy is named <module>_plain. LIBS are the project's static libraries the
# modules link (their closure); they are compiled once for all copies, with their include
# directories, definitions and options. The copies link only LINK beside the C++ runtime and
# are never installed.
function(qb_add_plain_vst3_modules)
  cmake_parse_arguments(P "" "OUTPUT_DIR" "MODULES;LIBS;LINK" ${ARGN})
  list(GET P_MODULES 0 first)
  set(objects ${first}_plain_objects)
  qb_target_sources_absolute(sources ${P_LIBS})
  add_library(${objects} OBJECT ${sources})
  set_target_properties(${objects} PROPERTIES COMPILE_OPTIONS "" POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${objects} PRIVATE qb::config)
  foreach(module IN LISTS P_MODULES)
    qb_target_sources_absolute(sources ${module})
    set(plain ${module}_plain)
    qb_add_vst3_module(NAME ${plain} SOURCES ${sources} $<TARGET_OBJECTS:${objects}>
      OUTPUT_DIR ${P_OUTPUT_DIR} NO_INSTALL)
    set_target_properties(${plain} PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS ""
      LINK_LIBRARIES "qb::config;${P_LINK};${CMAKE_DL_LIBS}")
    target_sources(${plain} PRIVATE $<TARGET_PROPERTY:qb_vstsdk_module,INTERFACE_SOURCES>)
    qb_module_exports(${plain} SYMBOLS GetPluginFactory ModuleEntry ModuleExit InitDll ExitDll)
  endforeach()
  # Usage requirements evaluate over each target's own link closure: the libraries' for their
  # objects, each module's for its own sources.
  foreach(tgt IN LISTS P_LIBS P_MODULES)
    if(tgt IN_LIST P_LIBS)
      set(plain ${objects})
    else()
      set(plain ${tgt}_plain)
    endif()
    target_include_directories(${plain} PRIVATE $<TARGET_PROPERTY:${tgt},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${plain} PRIVATE $<TARGET_PROPERTY:${tgt},COMPILE_DEFINITIONS>)
    target_compile_options(${plain} PRIVATE
      $<FILTER:$<TARGET_PROPERTY:${tgt},COMPILE_OPTIONS>,EXCLUDE,sanitize|omit-frame-pointer>)
  endforeach()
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
