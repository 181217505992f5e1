# Memory server device path: latency from a queued write to the port for a fader burst,
# how many messages leave per parameter, and the encoder's cost.
if(TARGET qb::memdevice AND TARGET qb::memdevice_fake)
  qb_add_bench(NAME bench_memdevice
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memdevice.cpp
    LIBS qb::memdevice qb::memdevice_fake)
endif()
