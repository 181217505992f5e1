# Toolkit frame: the editor timer's idle tick with nothing to draw, and a dirty editor-sized
# frame painted through the window's paint cycle (offscreen window).
qb_add_bench(NAME bench_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_frame.cpp LIBS qb::vstgui)
