# Plug-in SDK: update-handler deliveries, module load with instantiation, and the probe gain
# effect's instantiation and process calls through the test host.
if(TARGET qb::vstsdk AND TARGET qb::testhost AND TARGET qb_probe_a)
  qb_add_bench(NAME bench_sdk SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sdk.cpp LIBS qb::vstsdk qb::testhost)
  if(TARGET bench_sdk)
    target_compile_definitions(bench_sdk PRIVATE QB_BENCH_VST3_DIR="${CMAKE_BINARY_DIR}/test-vst3")
    add_dependencies(bench_sdk qb_probe_a)
  endif()
  qb_add_bench(NAME bench_sdk_plugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sdk_plugin.cpp LIBS qb::testhost)
  if(TARGET bench_sdk_plugin)
    target_compile_definitions(bench_sdk_plugin PRIVATE QB_BENCH_VST3_DIR="${CMAKE_BINARY_DIR}/test-vst3")
    add_dependencies(bench_sdk_plugin qb_probe_gain)
  endif()
endif()
