# Amp engines: ns per frame, times real time and the worst block against its deadline.
if(TARGET qb::ampsim)
  qb_add_bench(NAME bench_amp
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_amp.cpp
    LIBS qb::ampsim)
endif()
