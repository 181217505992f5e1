# Amp engines: ns per frame, times real time and the worst block against its deadline.
if(TARGET qb::ampsim)
  qb_add_bench(NAME bench_amp
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_amp.cpp
    LIBS qb::ampsim)
endif()
# The amp models through their component as a host drives them, beside the peers' figures.
if(TARGET qb::ampsim_module AND TARGET qb::bench_component)
  qb_add_bench(NAME bench_amp_component
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_amp_component.cpp
    LIBS qb::ampsim_module qb::bench_component)
endif()
