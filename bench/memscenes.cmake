# Scene blobs: writing, checking and loading a full scene in the parameter-memory model.
qb_add_bench(NAME bench_memscenes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memscenes.cpp
  LIBS qb::memmodel)

# Scene recall through the server object with an observer on every scene parameter.
qb_add_bench(NAME bench_memserver_scenes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memserver_scenes.cpp
  LIBS qb::memserver_core qb::memmodel qb::memapi_testsupport)
