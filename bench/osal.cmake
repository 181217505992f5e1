# Kernel objects: set-to-wake latency of events within and across processes, and how
# far a timed wait overshoots its time-out.
qb_add_bench(NAME bench_osal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_osal.cpp
  LIBS qb::osal)
