# Device simulator over the USB driver stand-in: how long a parameter change takes from one
# port's write to the echo on another port (p50/p99), and the device's cost of an "All" dump.
qb_add_bench(NAME bench_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_devsim.cpp
  LIBS qb::devsim qb::usbdriver_testsupport qb::com
  DEFINES "QB318_BENCH_USBDRIVER=\"$<TARGET_FILE:qb_usbdriver>\""
  DEPENDS qb_usbdriver)
