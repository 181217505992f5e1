# Channel-strip DSP core: ns per frame, stereo and mono, steady and under parameter changes.
if(TARGET qb::chstrip_dsp)
  qb_add_bench(NAME bench_chstrip
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chstrip.cpp
    LIBS qb::chstrip_dsp)
endif()
