# Reverb: the emulated program through the core at three rates, three block sizes and one
# or eight instances; a silence tail against noise input; the control path.
qb_add_bench(NAME bench_reverb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reverb.cpp
  LIBS qb::reverb)
