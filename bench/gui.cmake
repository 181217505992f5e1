# Drawing: a full editor-sized frame of generated bitmaps and texts through the canvas, as an
# editor paints it on every dirty tick.
if(TARGET qb_gui_demo)
  qb_add_bench(NAME bench_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gui.cpp LIBS qb_gui_demo)
endif()
# The editor base: one timer tick of the harness editor with moving meters (p50/p99 CPU ms),
# on its offscreen page, its hover page and while a pane tracks.
if(TARGET qb::gui_testsupport)
  qb_add_bench(NAME bench_gui_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gui_editor.cpp
    LIBS qb::gui_testsupport)
endif()
