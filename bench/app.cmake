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
