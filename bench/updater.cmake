# Updater: unpacking speed (bytes of one large entry, entries of many small ones) and the
# signature check's speed over a large installer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QB_BENCH_MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(OpenSSL REQUIRED)
qb_add_bench(NAME bench_updater
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_updater.cpp
  LIBS qb::updater PkgConfig::QB_BENCH_MINIZIP OpenSSL::Crypto)

# Downloads from real servers on 127.0.0.1: FTP client throughput, and the downloader's
# throughput and peak memory over HTTP and FTP.
if(TARGET qb::updater_download AND TARGET qb::updater_testsupport)
  qb_add_bench(NAME bench_download
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_download.cpp
    LIBS qb::updater_download qb::updater_testsupport
    DEFINES "QB_NGINX_PROGRAM=\"${QB_NGINX_PROGRAM}\"" "QB_VSFTPD_PROGRAM=\"${QB_VSFTPD_PROGRAM}\""
            "QB_PYTHON_PROGRAM=\"${QB_PYTHON_PROGRAM}\"")
endif()
