# Application: the scene file of 20 full scenes and the current state, written and read whole
# (what a save, an open and the settings file at start-up and close cost).
if(TARGET qb::app_scenefile)
  qb_add_bench(NAME bench_scenefile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scenefile.cpp
    LIBS qb::app_scenefile)
endif()
