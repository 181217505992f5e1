# Parameter-memory model: write-and-notify throughput of the image the memory server and the
# device simulator share.
qb_add_bench(NAME bench_memmodel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memmodel.cpp
  LIBS qb::memmodel)
