#include "osal/StartThread.h"

#include <cstring>

namespace qb::osal {

int threadStartsNow()
{
    std::thread probe;
    const int error = startThread(probe, [] {});
    if (error == 0)
        probe.join();
    return error;
}

std::string threadStartFailure(const std::string& purpose, int error)
{
    return "no thread could be started for " + purpose + " (" + std::strerror(error) + ")";
}

} // namespace qb::osal
