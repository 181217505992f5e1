#include "testsupport/GeneralHostScan.h"

#include <filesystem>
#include <vector>

#include "testsupport/RunProgram.h"

namespace qb::test {

bool generalHostScannerPresent()
{
    std::error_code error;
    return std::filesystem::exists(kGeneralHostScanner, error);
}

std::string scanWithGeneralHost(
    const std::string& bundle, const std::string& home, const std::string& preload, int& status)
{
    std::vector<std::string> argv = { "env", "HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
        "XDG_CONFIG_HOME=" + home + "/config", "LD_LIBRARY_PATH=/usr/lib/ardour7" };
    if (!preload.empty()) {
        argv.push_back("LD_PRELOAD=" + preload);
        argv.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    for (const char* arg : { kGeneralHostScanner, "-v", "-f" })
        argv.push_back(arg);
    argv.push_back(bundle);
    return runProgram(argv, status);
}

} // namespace qb::test
