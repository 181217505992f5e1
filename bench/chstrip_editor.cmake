# Channel-strip editor: one timer tick of the whole window with its graphs and meters moving.
if(TARGET qb::chstrip_testsupport)
  qb_add_bench(NAME bench_chstrip_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chstrip_editor.cpp
    LIBS qb::chstrip_testsupport)
endif()
