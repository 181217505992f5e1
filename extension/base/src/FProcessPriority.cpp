#include "extension/base/FProcessPriority.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>

namespace Kolvarden {

namespace {

// Gives every thread of the process the nice value (Linux keeps it per thread); true when
// each took it.
bool setProcessNice(int nice)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        unsigned long id = std::strtoul(e->d_name, &end, 10);
        if (end != e->d_name && *end == 0)
            ok = setpriority(PRIO_PROCESS, id_t(id), nice) == 0 && ok;
    }
    closedir(dir);
    return ok;
}

} // namespace

bool FProcessPriority::setHighPriority(bool on)
{
    return setProcessNice(on ? -10 : 0);
}

bool FProcessPriority::setAboveNormalPriority(bool on)
{
    return setProcessNice(on ? -5 : 5);
}

bool FProcessPriority::setPriorityBoost(bool)
{
    return false;
}

} // namespace Kolvarden
