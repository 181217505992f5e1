# Device switcher: how long the host side waits for the device once it asks (request to owned)
# and how long the application takes to take it back once the host lets go (p50/p99, ms).
qb_add_bench(NAME bench_switcher
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_switcher.cpp
  LIBS qb::osal qb::switchpeer_testsupport qb::testsupport
  DEFINES "QB318_BENCH_SWITCHPEER=\"$<TARGET_FILE:qb318-switchpeer>\""
  DEPENDS qb318-switchpeer)
