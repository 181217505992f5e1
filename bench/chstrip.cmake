# Channel-strip DSP core: ns per frame, stereo and mono, steady and under parameter changes.
if(TARGET qb::chstrip_dsp)
  qb_add_bench(NAME bench_chstrip
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chstrip.cpp
    LIBS qb::chstrip_dsp)
endif()
# Channel-strip effect: the morph-data scan of every new storage, a morph step, state data.
if(TARGET qb::chstrip)
  qb_add_bench(NAME bench_chstrip_effect
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chstrip_effect.cpp
    LIBS qb::chstrip)
endif()
# The channel strip through its component as a host drives it, beside the peers' figures.
if(TARGET qb::chstrip_module AND TARGET qb::bench_component)
  qb_add_bench(NAME bench_chstrip_component
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chstrip_component.cpp
    LIBS qb::chstrip_module qb::bench_component)
endif()
