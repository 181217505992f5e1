# Memory server device path: latency from a queued write (straight or through the server) to
# the port for a fader burst, how many messages leave per parameter, and the encoder's cost.
qb_add_bench(NAME bench_memdevice
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memdevice.cpp
  LIBS qb::memdevice qb::memdevice_testsupport qb::memserver_core qb::memmodel)

# Receive path into a MemAPI object: parse-write-notify throughput and the object's lock
# hold during a scene dump from the device.
qb_add_bench(NAME bench_memreceive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memreceive.cpp
  LIBS qb::memdevice qb::memserver_core qb::memmodel qb::memapi_testsupport)
