# Plug-in SDK: update-handler deliveries, module load with instantiation, and the probe gain
# effect's instantiation and process calls through the test host.
qb_add_bench(NAME bench_sdk SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sdk.cpp LIBS qb::vstsdk qb::testhost
  DEFINES QB_BENCH_VST3_DIR="${CMAKE_BINARY_DIR}/test-vst3"
  DEPENDS qb_probe_a)
qb_add_bench(NAME bench_sdk_plugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sdk_plugin.cpp LIBS qb::testhost
  DEFINES QB_BENCH_VST3_DIR="${CMAKE_BINARY_DIR}/test-vst3"
  DEPENDS qb_probe_gain)
