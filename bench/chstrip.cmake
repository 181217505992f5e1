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
