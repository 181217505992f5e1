# The framework's component adapter: one process call with parameter points and meters.
if(TARGET qb::framework_vst3 AND TARGET qb::testhost)
  qb_add_bench(NAME bench_framework_vst3
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_framework_vst3.cpp
    LIBS qb::framework_vst3 qb::testhost)
endif()

# The hardware link: process with device meters, a meter message and a device change on the
# server's thread, and the controller's tick that turns queued changes into host edits.
if(TARGET qb::framework_vst3_testsupport AND TARGET qb::testhost)
  qb_add_bench(NAME bench_framework_hwlink
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_framework_hwlink.cpp
    LIBS qb::framework_vst3_testsupport qb::testhost_testsupport)
endif()
