# Reverb: the emulated program through the core at three rates, three block sizes and one
# or eight instances; a silence tail against noise input; the control path.
qb_add_bench(NAME bench_reverb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reverb.cpp
  LIBS qb::reverb)
# The three reverb types through their component as a host drives them, settled and under
# automation, beside the peers' figures.
if(TARGET qb::reverb_module AND TARGET qb::bench_component)
  qb_add_bench(NAME bench_reverb_component
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reverb_component.cpp
    LIBS qb::reverb_module qb::bench_component)
endif()
