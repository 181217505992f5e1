# The framework's component adapter: one process call with parameter points and meters.
if(TARGET qb::framework_vst3 AND TARGET qb::testhost)
  qb_add_bench(NAME bench_framework_vst3
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_framework_vst3.cpp
    LIBS qb::framework_vst3 qb::testhost)
endif()
