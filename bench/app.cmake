# Application: the scene file of 20 full scenes and the current state, written and read whole
# (what a save, an open and the settings file at start-up and close cost).
if(TARGET qb::app_scenefile)
  qb_add_bench(NAME bench_scenefile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scenefile.cpp
    LIBS qb::app_scenefile)
endif()

# Application: the console of the mixer page redrawn after a full scene recall (target under
# 50 ms), and one meter batch through to the repainted meters.
if(TARGET qb::app_mixer_testsupport)
  qb_add_bench(NAME bench_console
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_console.cpp
    LIBS qb::app_mixer_testsupport qb::bench_widgets qb::memmodel qb::app_qt)
endif()

# Application start-up: from constructing the main window to an interactive console (target
# under 300 ms).
if(TARGET qb::app_shell)
  qb_add_bench(NAME bench_app_startup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_app_startup.cpp
    LIBS qb::app_shell qb::app_mixer_testsupport qb::bench_widgets qb::testsupport qb::app_qt)
endif()

# Application: an effect window's preset list over a folder of 1,000 to 20,000 presets (the
# window opens at once; the list in time linear in the folder's size). The editor plug-ins
# are found in <bin>/fx beside the program.
if(TARGET qb::app_console AND TARGET qb_fx_plugins)
  qb_add_bench(NAME bench_preset_list
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_preset_list.cpp
    LIBS qb::app_console qb::app_resources qb::memserver_testsupport qb::testsupport qb::app_qt
    DEPENDS qb_fx_plugins)
  if(TARGET bench_preset_list)
    set_target_properties(bench_preset_list PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
endif()
