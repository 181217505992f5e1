# Updater: unpacking speed (bytes of one large entry, entries of many small ones) and the
# signature check's speed over a large installer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QB_BENCH_MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(OpenSSL REQUIRED)
qb_add_bench(NAME bench_updater
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_updater.cpp
  LIBS qb::updater PkgConfig::QB_BENCH_MINIZIP OpenSSL::Crypto)
