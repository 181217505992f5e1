# Drawing: a full editor-sized frame of generated bitmaps and texts through the canvas, as an
# editor paints it on every dirty tick.
if(TARGET qb_gui_demo)
  qb_add_bench(NAME bench_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gui.cpp LIBS qb_gui_demo)
endif()
