# Shared build helpers: one configuration target, test/fuzz/bench registration,
# module export control.

set(QB_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# qb_config carries the standard, warnings and strictness for every target of ours.
add_library(qb_config INTERFACE)
add_library(qb::config ALIAS qb_config)
target_compile_features(qb_config INTERFACE cxx_std_20)
target_compile_options(qb_config INTERFACE
  -Wall -Wextra
  # DSP golden values must be bit-identical on every machine.
  -ffp-contract=off)

macro(qb_setup_flavour)
  if(QB_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  elseif(QB_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT QB_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QB_SANITIZE must be empty, address or thread")
  endif()
  if(QB_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "QB_FUZZ needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
  # Most of a source's compile time is parsing the same Qt and standard headers: the presets
  # compile a target's sources eight at a time as one. Every public header still compiles
  # alone (qb_check_headers).
  if(QB_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes a source included into the batch for a header and warns of its anonymous
    # types; a build without QB_UNITY_BUILD keeps the warning for headers.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(qb_config INTERFACE -Wno-subobject-linkage)
    endif()
  endif()
  # lld links the many test programs several times faster than the default linker, in the
  # builds made only for tests. The Release and Debug builds link with the system's default
  # linker as the main job does (it has no lld): the binaries their tests run are those users run.
  set(QB_LINKER "default")
  if(QB_SANITIZE OR QB_FUZZ)
    find_program(QB_LLD ld.lld)
    if(QB_LLD)
      add_link_options(-fuse-ld=lld)
      set(QB_LINKER "${QB_LLD}")
    endif()
  endif()
  find_program(QB_CCACHE ccache)
  if(QB_CCACHE)
    # The test programs' precompiled header: without these the cache passes over every
    # source that uses one.
    set(qb_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${QB_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${qb_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${qb_launcher})
  endif()
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Debug)
  endif()
  if(QB_WERROR)
    target_compile_options(qb_config INTERFACE -Werror)
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" qb_type)
  get_directory_property(qb_options COMPILE_OPTIONS)
  get_target_property(qb_config_options qb_config INTERFACE_COMPILE_OPTIONS)
  message(STATUS "QB318: C++${CMAKE_CXX_STANDARD}, ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}, "
                 "build type ${CMAKE_BUILD_TYPE}, sanitizers '${QB_SANITIZE}', fuzz ${QB_FUZZ}, "
                 "tsan-only ${QB_TSAN_ONLY}, benchmarks ${QB_BUILD_BENCH}, header checks ${QB_HEADER_CHECKS}, "
                 "unity build ${QB_UNITY_BUILD}, "
                 "test cases apart ${QB_TEST_CASES_APART}, "
                 "ccache '${QB_CCACHE}', linker '${QB_LINKER}'")
  message(STATUS "QB318: flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${qb_type}} ${qb_options} ${qb_config_options}")
  add_custom_target(qb_fuzzers)
  add_custom_target(qb_tsan_tests)
endmacro()

# GCC 12 at -O3 warns inside the standard library where nothing is wrong: -Wrestrict on
# "text" + std::string, -Warray-bounds on inserting an initializer list into a vector. A
# target where one appears turns just that warning off with this, beside its definition;
# other compilers and GCC 13 on keep it. A target this flavour does not build is passed over.
function(qb_gcc12_false_positive target)
  if(TARGET ${target} AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    foreach(warning IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -Wno-${warning})
    endforeach()
  endif()
endfunction()

# qb_build_step(out NAME): the command that runs a program of ours as the build step NAME, for
# add_custom_command's COMMAND ${out} program args... Every such step goes through it
# (cmake/build-step): past QB_BUILD_STEP_SECONDS the program and what it started are ended and
# the build fails, naming the step and showing what the program printed last; and the program
# runs without a session bus, which Qt on an X display would otherwise have launched.
# Each takes seconds in a sanitizer build; the bound leaves room for a loaded machine of two CPUs.
set(QB_BUILD_STEP_SECONDS 300 CACHE STRING
  "Seconds a build step that runs a program of ours may take before the build fails")
function(qb_build_step out name)
  set(${out} ${QB_CMAKE_DIR}/build-step ${name} ${QB_BUILD_STEP_SECONDS} PARENT_SCOPE)
endfunction()

# True when ordinary tests, apps and benchmarks are built in this flavour.
function(qb_is_full_build out)
  if(QB_FUZZ OR QB_TSAN_ONLY)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# qb_test_precompiled_headers(target): a test program's sources start from one header
# compiled once per build: GoogleTest and the standard library, which every test file parses
# and which cost a test source several seconds before its own first line. A compiler takes
# such a header only where the options match, so every test source compiles as position-
# independent code with threads, as those that link Qt must; -Winvalid-pch says when one does
# not match.
function(qb_test_precompiled_headers target)
  if(NOT TARGET qb_test_pch)
    set(src ${CMAKE_BINARY_DIR}/qb_test_pch.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// The precompiled header of the test programs.\n")
    add_library(qb_test_pch OBJECT ${src})
    target_link_libraries(qb_test_pch PRIVATE qb::config GTest::gtest GTest::gmock)
    target_compile_options(qb_test_pch PRIVATE -O0 -fPIC -pthread)
    target_precompile_headers(qb_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <filesystem> <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string>
      <string_view> <thread> <utility> <vector>)
  endif()
  target_compile_options(${target} PRIVATE -fPIC -pthread -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM qb_test_pch)
endfunction()

# qb_add_test(NAME n SOURCES ... [LIBS ...] [LABELS unit|integration|gui] [TSAN]
#             [ENV VAR=VAL ...] [TIMEOUT s] [DEPENDS target ...] [INCLUDES dir ...] [DEFINES d ...]
#             [QT core|widgets])
# QT gives the test a Qt application (offscreen platform for widgets) in its main.
# One GoogleTest binary, one ctest test of that name running all its cases; with
# QB_TEST_CASES_APART its cases are discovered when ctest runs and each is a test of its own
# (TIMEOUT is then a case's). TSAN also runs it in the TSan build (threaded components
# only). NAME is always a target, in every flavour.
function(qb_add_test)
  cmake_parse_arguments(T "TSAN" "NAME;TIMEOUT;QT" "SOURCES;LIBS;LABELS;ENV;DEPENDS;INCLUDES;DEFINES" ${ARGN})
  if(QB_FUZZ OR (QB_TSAN_ONLY AND NOT T_TSAN) OR NOT QB_TESTS)
    # Not run in this flavour (or without GoogleTest): a placeholder target, never built or registered, so that
    # callers may still set properties on NAME without guarding.
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE qb::config)
    set_target_properties(${T_NAME} PROPERTIES QB_TEST TRUE)
    return()
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    # Generous: a loaded 2-core machine runs the heavier sanitizer tests many times slower.
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES QB_TEST TRUE)
  if(T_QT)
    set(test_main qb::testsupport_qt${T_QT}_main)
  else()
    set(test_main qb::testsupport_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE qb::config ${test_main} GTest::gtest GTest::gmock ${T_LIBS})
  # The code under test keeps its optimisation; the tests' own sources compile at -O0, which
  # halves their share of the build's time and loses no check.
  target_compile_options(${T_NAME} PRIVATE -O0)
  qb_test_precompiled_headers(${T_NAME})
  # A program's test files compile a few at a time as one source: most of a test file's
  # compile time is parsing the same test, Qt and fixture headers.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(T_INCLUDES)
    target_include_directories(${T_NAME} PRIVATE ${T_INCLUDES})
  endif()
  if(T_DEFINES)
    target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINES})
  endif()
  # Programs and modules the test starts or loads by path.
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  # One label per test: gtest_discover_tests cannot carry a list-valued property. The
  # TSan build holds only TSAN tests, labelled tsan there.
  list(LENGTH T_LABELS nlabels)
  if(nlabels GREATER 1)
    message(FATAL_ERROR "qb_add_test(${T_NAME}): one label of unit, integration or gui")
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    add_dependencies(qb_tsan_tests ${T_NAME})
  endif()
  if(QB_TSAN_ONLY)
    set(labels tsan)
  endif()
  # The program carries its variables itself (testsupport/BuildEnvironment.h): run by hand, with
  # --gtest_filter or under a debugger, it runs as under ctest, whatever the shell holds; only a
  # display and the temporary folders a user may choose (QB318_TEST_TMP here) stay the user's
  # where set. ctest sets none for it: its ENVIRONMENT would overrule the user's folder.
  set(env "QB318_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" ${T_ENV})
  set(entries "")
  foreach(entry IN LISTS env)
    string(APPEND entries "    R\"qbenv(${entry})qbenv\",\n")
  endforeach()
  set(env_source "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_build_environment.cpp")
  file(GENERATE OUTPUT "${env_source}" CONTENT
    "// Generated by qb_add_test: the variables the build names for ${T_NAME}.\nnamespace qb::test {\nextern const char* const kBuildEnvironment[];\nconst char* const kBuildEnvironment[] = {\n${entries}    nullptr };\n} // namespace qb::test\n")
  target_sources(${T_NAME} PRIVATE "${env_source}")
  if(NOT QB_TEST_CASES_APART)
    # One process for all the binary's tests: starting a process per test (the sanitizers',
    # Qt's and the fixtures' set-up) cost several times what the tests do. Its timeout is
    # the whole binary's.
    add_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}> WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT 1800)
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    TEST_LIST ${T_NAME}_TESTS)
  # gtest_discover_tests splits list-valued PROPERTIES apart; set them from a script that
  # ctest includes right after the discovered tests instead.
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_props.cmake")
  file(GENERATE OUTPUT ${props} CONTENT
    "foreach(t IN LISTS ${T_NAME}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${T_TIMEOUT})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# qb_add_fuzzer(NAME n SOURCES ... [LIBS ...] [SEEDS dir] [DICT file])
# In the fuzz build: a libFuzzer binary, run by scripts/run-fuzzers for a bounded time.
# In the ASan build: the same entry point replayed over the seeds as a unit test, so the
# target keeps compiling and its seeds stay clean under ASan/UBSan. A build without the
# sanitizers would only see a crash, which the ASan build sees first.
function(qb_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS;DICT" "SOURCES;LIBS" ${ARGN})
  if(QB_TSAN_ONLY)
    return()
  endif()
  if(QB_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE qb::config ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(qb_fuzzers ${F_NAME})
    set_property(GLOBAL APPEND PROPERTY QB_FUZZERS "${F_NAME}|$<TARGET_FILE:${F_NAME}>|${F_SEEDS}|${F_DICT}")
  elseif(QB_TESTS AND QB_SANITIZE STREQUAL "address")
    add_executable(${F_NAME}_replay ${F_SOURCES} ${QB_CMAKE_DIR}/fuzz_replay_main.cpp)
    set_target_properties(${F_NAME}_replay PROPERTIES QB_TEST TRUE)
    target_link_libraries(${F_NAME}_replay PRIVATE qb::config ${F_LIBS})
    set(args)
    if(F_SEEDS)
      set(args ${F_SEEDS})
    endif()
    add_test(NAME fuzz_replay.${F_NAME} COMMAND ${F_NAME}_replay ${args})
    set_tests_properties(fuzz_replay.${F_NAME} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()

# qb_add_bench(NAME n SOURCES ... [LIBS ...] [DEFINES ...] [DEPENDS ...]): a Google Benchmark
# binary, built in Release-like full builds only. ctest runs it once as bench.<n> (label
# bench) with a minimal time and QB_BENCH_ONCE set (bench/Once.h: one iteration, small
# inputs), so that one that crashes or reports an error is seen; its figures then mean nothing.
function(qb_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS;DEFINES;DEPENDS" ${ARGN})
  qb_is_full_build(full)
  if(NOT full OR NOT QB_BUILD_BENCH OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE qb::config qb::bench_support benchmark::benchmark ${B_LIBS})
  if(B_DEFINES)
    target_compile_definitions(${B_NAME} PRIVATE ${B_DEFINES})
  endif()
  if(B_DEPENDS)
    add_dependencies(${B_NAME} ${B_DEPENDS})
  endif()
  if(QB_TESTS)
    add_test(NAME bench.${B_NAME} COMMAND ${B_NAME} --benchmark_min_time=0.001)
    set_tests_properties(bench.${B_NAME} PROPERTIES LABELS bench TIMEOUT 600 FAIL_REGULAR_EXPRESSION "ERROR OCCURRED"
      ENVIRONMENT QB_BENCH_ONCE=1)
  endif()
endfunction()

# qb_module_exports(target SYMBOLS a b ...): export only these symbols from a shared
# object, and fail at link time on unresolved symbols.
function(qb_module_exports target)
  cmake_parse_arguments(M "" "" "SYMBOLS" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(body "{\n  global:\n")
  foreach(sym IN LISTS M_SYMBOLS)
    string(APPEND body "    ${sym};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  # Written only when it changes: the script is a link dependency, and a new time stamp at
  # every configure would relink the module.
  file(CONFIGURE OUTPUT ${script} CONTENT "${body}")
  # What it exports tells the uninstaller which modules are servers to unregister.
  set_target_properties(${target} PROPERTIES QB_EXPORTS "${M_SYMBOLS}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  qb_no_undefined_symbols(${target})
endfunction()

# qb_no_undefined_symbols(target): a shared object fails to link on an unresolved symbol.
# Not with clang's sanitizers, whose runtime only executables carry.
function(qb_no_undefined_symbols target)
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QB_FUZZ OR NOT QB_SANITIZE STREQUAL "")))
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()

# qb_install(TARGETS t ... DESTINATION dir): installs programs and shared objects, and adds them
# to qb_installables, the target the main job builds (what it installs and nothing else).
# qb_install(PROGRAMS|FILES|DIRECTORY ... DESTINATION dir ...): install() itself; programs kept as
# files (scripts) join the programs' argument test (QB_PROGRAM_FILES).
# Everything installed goes through here: the install's record (cmake/QbInstallRecord.cmake)
# learns from the destinations, the names of what is installed, and a DIRECTORY's folders, which
# folders and names an install writes, so that its first step can check those that exist and
# record them before anything is copied, and uninstalling removes those it made and no folder
# that was there before.
function(qb_install)
  cmake_parse_arguments(I "" "DESTINATION;COMPONENT;RENAME" "TARGETS;PROGRAMS;FILES;DIRECTORY" ${ARGN})
  if(I_TARGETS)
    # The run path leads to lib/qb318 from the destination, and nowhere else: not to the
    # destination itself, nor to a folder that exists only as a sibling of it. A target that
    # set its own (none) keeps it.
    file(RELATIVE_PATH to_libdir /${I_DESTINATION} /${QB_INSTALL_LIBDIR})
    set(run_path "$ORIGIN")
    if(to_libdir)
      set(run_path "$ORIGIN/${to_libdir}")
    endif()
    foreach(target IN LISTS I_TARGETS)
      get_target_property(current ${target} INSTALL_RPATH)
      if("${current}" STREQUAL "${CMAKE_INSTALL_RPATH}")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${run_path}")
      endif()
    endforeach()
    install(TARGETS ${I_TARGETS} RUNTIME DESTINATION ${I_DESTINATION} LIBRARY DESTINATION ${I_DESTINATION})
    set_property(GLOBAL APPEND PROPERTY QB_INSTALLABLES ${I_TARGETS})
    foreach(target IN LISTS I_TARGETS)
      set_property(GLOBAL APPEND PROPERTY QB_INSTALL_FILES "${I_DESTINATION}/$<TARGET_FILE_NAME:${target}>")
      set_target_properties(${target} PROPERTIES QB_INSTALL_DESTINATION ${I_DESTINATION})
    endforeach()
  else()
    install(${ARGN})
    set_property(GLOBAL APPEND PROPERTY QB_PROGRAM_FILES ${I_PROGRAMS})
    foreach(file IN LISTS I_FILES I_PROGRAMS)
      get_filename_component(name "${file}" NAME)
      if(I_RENAME)
        set(name ${I_RENAME})
      endif()
      set_property(GLOBAL APPEND PROPERTY QB_INSTALL_FILES "${I_DESTINATION}/${name}")
    endforeach()
    # Pairs of the folder it becomes and the folder it copies (its contents alone when it ends with
    # "/"), whose sub-folders the install lists when it runs: they may be made by the build.
    foreach(dir IN LISTS I_DIRECTORY)
      get_filename_component(name "${dir}" NAME)
      set(into ${I_DESTINATION})
      if(name)
        set(into ${I_DESTINATION}/${name})
      endif()
      set_property(GLOBAL APPEND PROPERTY QB_INSTALL_DIRECTORIES "${into}" "${dir}")
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY QB_INSTALL_DESTINATIONS ${I_DESTINATION})
endfunction()

# qb_qt_application(target): a program that makes a Qt application object. Qt would read a qt.conf
# or qt6.conf in the program's folder (a shared bin/, which others may have written) and look for
# plug-ins in the folders beside it: the program gets a qt.conf of its own compiled in, which Qt
# reads in their place (it sets no path: Qt keeps those it was built with), and the install's first
# step refuses every folder beside it that the install does not write into.
function(qb_qt_application target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_qt_conf)
  set(qrc "<RCC><qresource prefix=\"/qt/etc\"><file alias=\"qt.conf\">${QB_CMAKE_DIR}/qt.conf</file>")
  file(CONFIGURE OUTPUT ${out}.qrc CONTENT "${qrc}</qresource></RCC>\n")
  add_custom_command(OUTPUT ${out}.cpp
    COMMAND Qt6::rcc --name ${target}_qt_conf --output ${out}.cpp ${out}.qrc
    DEPENDS ${out}.qrc ${QB_CMAKE_DIR}/qt.conf
    VERBATIM)
  target_sources(${target} PRIVATE ${out}.cpp)
  # rcc's output defines the same names in every file it writes.
  set_source_files_properties(${out}.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${target} PROPERTIES QB_QT_APPLICATION ON)
endfunction()

function(qb_finish)
  if(NOT QB_TESTS)
    qb_leave_out_test_only()
  endif()
  get_property(installables GLOBAL PROPERTY QB_INSTALLABLES)
  # The install runs its tools (cmake/QbInstallRecord.cmake) from the build.
  get_property(install_tools GLOBAL PROPERTY QB_INSTALL_TOOLS)
  add_custom_target(qb_installables)
  if(installables OR install_tools)
    add_dependencies(qb_installables ${installables} ${install_tools})
  endif()
  get_property(fuzzers GLOBAL PROPERTY QB_FUZZERS)
  if(QB_FUZZ)
    string(REPLACE ";" "\n" lines "${fuzzers}")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
  endif()
  qb_make_header_checks()
  qb_check_every_header_checked()
  qb_test_environment()
endfunction()

# What every test of the build runs with, whichever folder of the build ctest runs in: each
# folder's test list first reads a script that sets it in ctest's own environment. No session
# bus: Qt on an X display asks for one, and with none to be found the bus library forks inside
# the threaded program to launch one (a child that a sanitizer build may never get back from);
# libdbus knows no transport "disabled", so the connection fails at once. The test programs'
# main says the same to themselves (testsupport/IsolatedEnvironment.h), for a run by hand.
function(qb_test_environment)
  set(script ${CMAKE_BINARY_DIR}/QbTestEnvironment.cmake)
  file(CONFIGURE OUTPUT ${script} CONTENT
    "set(ENV{DBUS_SESSION_BUS_ADDRESS} \"disabled:\")\nunset(ENV{AT_SPI_BUS_ADDRESS})\n")
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    # First: the scripts that discover a program's test cases run it.
    get_property(includes DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES)
    set_property(DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES ${script} ${includes})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()

# Where header checks run, every public header (any include/ folder of the layers, test
# support included) must be in one: a new header or folder is not left out unseen. A module
# whose headers cannot compile in this configuration lists them in QB_HEADERS_NOT_CHECKED.
function(qb_check_every_header_checked)
  qb_is_full_build(full)
  if(NOT full OR NOT QB_HEADER_CHECKS)
    return()
  endif()
  get_property(checked GLOBAL PROPERTY QB_CHECKED_HEADERS)
  get_property(excused GLOBAL PROPERTY QB_HEADERS_NOT_CHECKED)
  set(missing "")
  foreach(dir IN LISTS QB_ALL_SUBDIRS)
    file(GLOB_RECURSE headers ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
      if(NOT rel MATCHES "(^|/)include/" OR rel MATCHES "(^|/)tests/"
         OR header IN_LIST checked OR header IN_LIST excused)
        continue()
      endif()
      string(APPEND missing "\n  ${rel}")
    endforeach()
  endforeach()
  if(missing)
    message(FATAL_ERROR "Public headers that no qb_check_headers compiles alone:${missing}")
  endif()
endfunction()

# qb_check_headers(NAME n HEADERS h... LIBS ...): every public header must compile alone (in
# full builds with QB_HEADER_CHECKS), so every header stays self-sufficient. A header that a
# source of the build includes before anything else is compiled alone there already; the rest
# compile alone in the object library n, made once every target is known (qb_finish).
function(qb_check_headers)
  cmake_parse_arguments(H "" "NAME" "HEADERS;LIBS" ${ARGN})
  qb_is_full_build(full)
  if(NOT full OR NOT QB_HEADER_CHECKS)
    return()
  endif()
  set(headers)
  foreach(h IN LISTS H_HEADERS)
    get_filename_component(abs ${h} ABSOLUTE)
    list(APPEND headers ${abs})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QB_CHECKED_HEADERS ${headers})
  set_property(GLOBAL APPEND PROPERTY QB_HEADER_CHECKS ${H_NAME})
  set_property(GLOBAL PROPERTY QB_HEADER_CHECK_${H_NAME}_DIRS ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set_property(GLOBAL PROPERTY QB_HEADER_CHECK_${H_NAME}_HEADERS ${headers})
  set_property(GLOBAL PROPERTY QB_HEADER_CHECK_${H_NAME}_LIBS ${H_LIBS})
endfunction()

# qb_headers_included_first(out): the headers that a source of the build includes before
# anything else, where the source compiles as a file of its own (not in a unity batch).
function(qb_headers_included_first out)
  get_property(targets GLOBAL PROPERTY QB_LAYERED_TARGETS)
  set(first)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR unity OR excluded)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
    if(NOT dirs)
      set(dirs)
    endif()
    # $<BUILD_INTERFACE:dir> and the like: the folder inside.
    list(TRANSFORM dirs REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1")
    foreach(src IN LISTS sources)
      if(src MATCHES "\\$<" OR NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(src ${src} ABSOLUTE BASE_DIR ${source_dir})
      if(NOT EXISTS ${src})
        continue()
      endif()
      file(STRINGS ${src} include REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]" LIMIT_COUNT 1)
      if(NOT include MATCHES "[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(spelled ${CMAKE_MATCH_1})
      get_filename_component(src_dir ${src} DIRECTORY)
      foreach(dir IN LISTS src_dir dirs)
        if(EXISTS ${dir}/${spelled})
          get_filename_component(header ${dir}/${spelled} ABSOLUTE)
          list(APPEND first ${header})
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${first} PARENT_SCOPE)
endfunction()

# The object libraries of qb_check_headers for the headers no source includes first.
function(qb_make_header_checks)
  get_property(checks GLOBAL PROPERTY QB_HEADER_CHECKS)
  if(NOT checks)
    return()
  endif()
  qb_headers_included_first(first)
  set(alone 0)
  set(total 0)
  foreach(name IN LISTS checks)
    get_property(dirs GLOBAL PROPERTY QB_HEADER_CHECK_${name}_DIRS)
    list(GET dirs 0 source_dir)
    list(GET dirs 1 binary_dir)
    get_property(headers GLOBAL PROPERTY QB_HEADER_CHECK_${name}_HEADERS)
    get_property(libs GLOBAL PROPERTY QB_HEADER_CHECK_${name}_LIBS)
    set(sources)
    foreach(abs IN LISTS headers)
      math(EXPR total "${total} + 1")
      if(abs IN_LIST first)
        continue()
      endif()
      # Names and text the same in every clone, so that the compiler cache serves a fresh
      # clone too: nothing in them may hold the clone's own folder.
      file(RELATIVE_PATH from_source ${source_dir} ${abs})
      string(MAKE_C_IDENTIFIER ${from_source} id)
      set(src ${binary_dir}/${name}/${id}.cpp)
      file(RELATIVE_PATH rel ${binary_dir}/${name} ${abs})
      file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${rel}\"\n")
      list(APPEND sources ${src})
    endforeach()
    if(NOT sources)
      continue()
    endif()
    list(LENGTH sources count)
    math(EXPR alone "${alone} + ${count}")
    add_library(${name} OBJECT ${sources})
    # Each alone: in a batch, one header would lean on those included before it.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE qb::config ${libs})
    # Only whether each header compiles alone matters here.
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=all)
  endforeach()
  message(STATUS "QB318: ${total} public headers checked, ${alone} compiled alone, the rest first in a source")
endfunction()

# qb_check_headers_together(NAME n HEADERS h... LIBS ...): compiles all the headers in one
# translation unit (in full builds), so that layers meant to be used together declare no
# name twice. One file, no optimisation: cheap to build.
function(qb_check_headers_together)
  cmake_parse_arguments(H "" "NAME" "HEADERS;LIBS" ${ARGN})
  qb_is_full_build(full)
  if(NOT full)
    return()
  endif()
  set(body "")
  foreach(h IN LISTS H_HEADERS)
    get_filename_component(abs ${h} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR} ${abs})
    string(APPEND body "#include \"${rel}\"\n")
  endforeach()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${H_NAME}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "${body}")
  add_library(${H_NAME} OBJECT ${src})
  target_link_libraries(${H_NAME} PRIVATE qb::config ${H_LIBS})
  target_compile_options(${H_NAME} PRIVATE -O0 -fno-sanitize=all)
endfunction()

# The layer order. qb_add_layer(dir) adds one subsystem of the bottom-up list and gives every
# target it defines that layer; qb_check_layers() fails the configuration when a library or
# program links a target of a later layer (also inside a generator expression) or a test's
# own target (tests, and what only tests use, may link anything), when targets of one
# layer link each other in a cycle, or when a target borrows another module's include paths
# instead of linking it (a source folder outside its own, or another target's include
# property). Tests (qb_add_test, fuzz replays) may link and name anything: they sit above
# every layer.
function(qb_add_layer dir)
  get_property(count GLOBAL PROPERTY QB_LAYER_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY QB_LAYER_COUNT ${count})
  add_subdirectory(${dir})
  set(pending ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  while(pending)
    list(POP_FRONT pending current)
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      set_property(GLOBAL PROPERTY QB_LAYER_OF_${target} "${count};${dir}")
      set_property(GLOBAL APPEND PROPERTY QB_LAYERED_TARGETS ${target})
    endforeach()
    get_property(subdirs DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()

# qb_linked_targets(target out): the targets that target links, privately or for its users,
# generator expressions opened up (a name inside $<BUILD_INTERFACE:x>, $<$<BOOL:..>:x> or
# $<LINK_ONLY:x> is linked as surely as a plain entry), aliases resolved; plain library names
# are left out.
function(qb_linked_targets target out)
  get_target_property(type ${target} TYPE)
  set(entries)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND entries ${direct})
    endif()
  endif()
  get_target_property(usage ${target} INTERFACE_LINK_LIBRARIES)
  if(usage)
    list(APPEND entries ${usage})
  endif()
  set(links)
  foreach(entry IN LISTS entries)
    string(REPLACE "::" "@@" entry "${entry}")
    string(REGEX MATCHALL "[A-Za-z0-9_.+@-]+" names "${entry}")
    foreach(name IN LISTS names)
      string(REPLACE "@@" "::" name "${name}")
      if(NOT TARGET ${name})
        continue()
      endif()
      get_target_property(aliased ${name} ALIASED_TARGET)
      if(aliased)
        set(name ${aliased})
      endif()
      if(NOT name STREQUAL target)
        list(APPEND links ${name})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Without GoogleTest (the main job's set-up) the build has no tests: every target that links it,
# directly or through a test support library, leaves the default build, and an installed target
# that would need it fails the configuration.
function(qb_leave_out_test_only)
  get_property(targets GLOBAL PROPERTY QB_LAYERED_TARGETS)
  set(test_only GTest::gtest GTest::gmock GTest::gtest_main GTest::gmock_main)
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(target IN LISTS targets)
      if(target IN_LIST test_only)
        continue()
      endif()
      qb_linked_targets(${target} links)
      foreach(link IN LISTS links)
        if(link IN_LIST test_only)
          list(APPEND test_only ${target})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  get_property(installables GLOBAL PROPERTY QB_INSTALLABLES)
  foreach(target IN LISTS test_only)
    if(target IN_LIST installables)
      message(FATAL_ERROR "${target} is installed but links GoogleTest (or a test support library)")
    endif()
    if(NOT target MATCHES "^GTest::")
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endif()
    endif()
  endforeach()
endfunction()

# qb_is_test_only(target out): whether target is code only tests may link: a test or a program
# only tests run (QB_TEST), GoogleTest, or a library defined in, built from or including a
# tests/ or testsupport/ folder of the tree (fakes, recorders, fixtures).
function(qb_is_test_only target out)
  get_property(known GLOBAL PROPERTY QB_TEST_ONLY_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY QB_TEST_ONLY_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result FALSE)
  get_target_property(is_test ${target} QB_TEST)
  get_target_property(imported ${target} IMPORTED)
  if(target MATCHES "^(GTest::|Qt6::Test$)" OR is_test)
    set(result TRUE)
  elseif(NOT imported)
    get_target_property(dir ${target} SOURCE_DIR)
    set(paths ${dir})
    foreach(property SOURCES INTERFACE_SOURCES INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(more ${target} ${property})
      if(more)
        list(APPEND paths ${more})
      endif()
    endforeach()
    foreach(path IN LISTS paths)
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" path "${path}")
      if(path MATCHES "\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${path}")
        set(path "${dir}/${path}")
      endif()
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
      if(in_tree AND NOT in_build)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} "${path}")
        if(rel MATCHES "(^|/)(tests|testsupport)(/|$)")
          set(result TRUE)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY QB_TEST_ONLY_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qb_check_shipped_code(): fails the configuration when an installed target links test-only code
# (qb_is_test_only), directly or through other targets, naming the path: a change made for the
# tests must not change what ships. Runs in every build, before anything is compiled.
function(qb_check_shipped_code)
  get_property(installables GLOBAL PROPERTY QB_INSTALLABLES)
  set(problems "")
  foreach(root IN LISTS installables)
    set(queue ${root})
    set(seen ${root})
    string(MAKE_C_IDENTIFIER "${root}" id)
    set(path_${id} ${root})
    while(queue)
      list(POP_FRONT queue current)
      string(MAKE_C_IDENTIFIER "${current}" id)
      set(path ${path_${id}})
      qb_linked_targets(${current} links)
      foreach(link IN LISTS links)
        if(link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${link})
        qb_is_test_only(${link} test_only)
        if(test_only)
          string(APPEND problems "\n  ${root} is installed but links ${link}, test-only code (${path} -> ${link})")
        else()
          string(MAKE_C_IDENTIFIER "${link}" id)
          set(path_${id} "${path} -> ${link}")
          list(APPEND queue ${link})
        endif()
      endforeach()
    endwhile()
  endforeach()
  if(problems)
    message(FATAL_ERROR "What is installed links code only tests may use:${problems}")
  endif()
endfunction()

# qb_list_installed_binaries(): writes the file of every program and module the install takes,
# one a line, into the build folder, its path in the cache as QB_INSTALLED_BINARIES_LIST: CI
# (scripts/main-job-binaries.bash) checks that the Release stage tests the very files the main
# job built.
function(qb_list_installed_binaries)
  get_property(installables GLOBAL PROPERTY QB_INSTALLABLES)
  set(files "")
  foreach(target IN LISTS installables)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      string(APPEND files "$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  set(QB_INSTALLED_BINARIES_LIST "${CMAKE_BINARY_DIR}/qb-installed-binaries.txt" CACHE INTERNAL
    "The file of every program and module the install takes")
  file(GENERATE OUTPUT "${QB_INSTALLED_BINARIES_LIST}" CONTENT "${files}")
endfunction()

function(qb_check_layers)
  get_property(targets GLOBAL PROPERTY QB_LAYERED_TARGETS)
  set(problems "")
  foreach(target IN LISTS targets)
    get_property(own GLOBAL PROPERTY QB_LAYER_OF_${target})
    list(GET own 0 own_layer)
    list(GET own 1 own_dir)
    get_target_property(type ${target} TYPE)
    get_target_property(is_test ${target} QB_TEST)
    if(is_test)
      continue()
    endif()
    qb_linked_targets(${target} all_links)
    set(links)
    foreach(link IN LISTS all_links)
      get_property(theirs GLOBAL PROPERTY QB_LAYER_OF_${link})
      if(theirs) # imported or defined outside the layers otherwise
        list(APPEND links ${link})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY QB_LINKS_OF_${target} ${links})
    foreach(link IN LISTS links)
      get_property(theirs GLOBAL PROPERTY QB_LAYER_OF_${link})
      list(GET theirs 0 their_layer)
      list(GET theirs 1 their_dir)
      get_target_property(link_is_test ${link} QB_TEST)
      if(link_is_test)
        # A test's library would carry its free links into whatever links it.
        string(APPEND problems "\n  ${target} (${own_dir}) links ${link}, a test target")
      elseif(their_layer GREATER own_layer)
        string(APPEND problems "\n  ${target} (${own_dir}) links ${link} (${their_dir})")
      endif()
    endforeach()

    # Include paths: its own folder, the build tree and system paths; another module's
    # headers come with linking that module (a header-only target where nothing may load).
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(includes)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
      if(property STREQUAL "INCLUDE_DIRECTORIES" AND type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(paths ${target} ${property})
      if(paths)
        list(APPEND includes ${paths})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES includes)
    foreach(path IN LISTS includes)
      if(path MATCHES "\\$<TARGET_PROPERTY:([^,>]+),[A-Z_]*INCLUDE_DIRECTORIES>")
        string(APPEND problems
          "\n  ${target} (${own_dir}) borrows the include paths of ${CMAKE_MATCH_1} instead of linking it")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" path "${path}")
      if(path MATCHES "\\$<" OR NOT IS_ABSOLUTE "${path}")
        continue()
      endif()
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
      cmake_path(IS_PREFIX source_dir "${path}" NORMALIZE in_own)
      if(in_tree AND NOT in_build AND NOT in_own)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} "${path}")
        string(APPEND problems "\n  ${target} (${own_dir}) borrows the include path ${shown}")
      endif()
    endforeach()
  endforeach()

  # Cycles among the targets of one layer: a depth-first walk over the same-layer links.
  foreach(start IN LISTS targets)
    get_property(start_layer GLOBAL PROPERTY QB_LAYER_OF_${start})
    list(GET start_layer 0 layer)
    set(stack "${start}")
    set(paths "${start}")
    set(seen)
    while(stack)
      list(POP_BACK stack current)
      list(POP_BACK paths path)
      get_property(links GLOBAL PROPERTY QB_LINKS_OF_${current})
      foreach(link IN LISTS links)
        get_property(theirs GLOBAL PROPERTY QB_LAYER_OF_${link})
        list(GET theirs 0 their_layer)
        if(NOT their_layer EQUAL layer)
          continue()
        endif()
        if(link STREQUAL start)
          list(GET start_layer 1 dir)
          string(REPLACE "|" " -> " shown "${path}|${start}")
          # Each cycle once: reported from its first target in name order.
          string(REPLACE "|" ";" members "${path}")
          list(SORT members)
          list(GET members 0 first)
          if(first STREQUAL start)
            string(APPEND problems "\n  a cycle in ${dir}: ${shown}")
          endif()
        elseif(NOT link IN_LIST seen)
          list(APPEND seen ${link})
          list(APPEND stack ${link})
          list(APPEND paths "${path}|${link}")
        endif()
      endforeach()
    endwhile()
  endforeach()

  if(problems)
    message(FATAL_ERROR "Layer order: a target links a later layer of QB_ALL_SUBDIRS, or borrows:${problems}")
  endif()
endfunction()
