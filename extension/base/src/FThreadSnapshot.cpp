/*
 * Finds threads that appeared after a snapshot by comparing the ids in /proc/self/task. take()
 * records the known threads and forgets the new ones; each collectNewThreads() adds ids found in
 * neither list, so new threads accumulate until the next take().
 */
#include "extension/base/FThreadSnapshot.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>

namespace Kolvarden {

bool FThreadSnapshot::list(std::vector<uint32>& ids, size_t limit)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        unsigned long id = std::strtoul(e->d_name, &end, 10);
        // Only wholly numeric names count, which skips "." and "..". Ids beyond the limit are
        // dropped without failing the call.
        if (end != e->d_name && *end == 0 && ids.size() < limit)
            ids.push_back(uint32(id));
    }
    closedir(dir);
    return true;
}

int32 FThreadSnapshot::take()
{
    threads_.clear();
    newThreads_.clear();
    if (!list(threads_, kMaxThreads))
        return -1;
    return int32(threads_.size());
}

int32 FThreadSnapshot::collectNewThreads()
{
    std::vector<uint32> now;
    if (!list(now, kMaxThreads))
        return -1;
    for (uint32 id : now) {
        bool known = std::find(threads_.begin(), threads_.end(), id) != threads_.end()
            || std::find(newThreads_.begin(), newThreads_.end(), id) != newThreads_.end();
        if (!known && newThreads_.size() < size_t(kMaxNewThreads))
            newThreads_.push_back(id);
    }
    return int32(newThreads_.size());
}

uint64 FThreadSnapshot::openNewThread(int32) const
{
    // Threads cannot be opened by id on this system.
    return 0;
}

} // namespace Kolvarden
