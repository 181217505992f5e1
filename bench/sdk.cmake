# Plug-in SDK: update-handler deliveries and module load with instantiation.
if(TARGET qb::vstsdk AND TARGET qb::testhost AND TARGET qb_probe_a)
  qb_add_bench(NAME bench_sdk SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sdk.cpp LIBS qb::vstsdk qb::testhost)
  if(TARGET bench_sdk)
    target_compile_definitions(bench_sdk PRIVATE QB_BENCH_VST3_DIR="${CMAKE_BINARY_DIR}/test-vst3")
    add_dependencies(bench_sdk qb_probe_a)
  endif()
endif()
