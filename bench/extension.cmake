# Host extension in the test host against the real memory server over the simulator: the
# device's set-up and release, the host's idle tick with and without hosted effects, and the
# meters' lag behind the device.
if(TARGET qb_extension_test_fixture)
  set(qb_bench_extension_bundles QB318-ChStrip_s QB318-ChStrip_m QB318-LUM-Q_HALL QB318-LUM-Q_ROOM
    QB318-LUM-Q_PLATE QB318-TK_Heritage_CLEAN QB318-TK_Heritage_CRUNCH QB318-TK_Heritage_LEAD
    QB318-TK_Heritage_DRIVE)
  qb_add_bench(NAME bench_extension
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_extension.cpp
    LIBS qb_extension_test_fixture qb::memmodel qb::com_testsupport
    DEFINES "QB318_BENCH_EXTENSION=\"$<TARGET_FILE:qb318_extension>\""
      "QB318_BENCH_MEMAPI=\"$<TARGET_FILE:MemAPI_QB318>\""
      "QB318_BENCH_USBDRIVER=\"$<TARGET_FILE:qb_usbdriver>\""
      "QB318_BENCH_DEVSIM=\"$<TARGET_FILE:qb318-devsim>\""
      "QB318_BENCH_VST3_DIR=\"${CMAKE_BINARY_DIR}/vst3\""
    DEPENDS qb318_extension MemAPI_QB318 qb_usbdriver qb318-devsim ${qb_bench_extension_bundles})
endif()
