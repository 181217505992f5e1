# Plug-in framework primitives: per-sample DSP cost and the audio-path buffers.
qb_add_bench(NAME bench_framework
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_framework.cpp
  LIBS qb::framework)
