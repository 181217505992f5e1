# Memory server object: write-notify throughput with many observers (texts included), the
# value-text conversions, and the memory one object takes.
qb_add_bench(NAME bench_memserver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memserver.cpp
  LIBS qb::memserver_core qb::memtexts qb::memmodel qb::memapi_testsupport)
