# Scene blobs: writing, checking and loading a full scene in the parameter-memory model.
if(TARGET qb::memmodel)
  qb_add_bench(NAME bench_memscenes
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memscenes.cpp
    LIBS qb::memmodel)
endif()
