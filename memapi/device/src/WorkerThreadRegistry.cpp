/*
 * Keeps one process-wide list of thread handles behind a mutex, so adding, removing and counting
 * may happen on different threads. The list holds plain pointers and owns nothing: a handle must
 * be removed before it is destroyed.
 */
#include "memapi/device/WorkerThreadRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qb::mem {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<WorkerThreadHandle*> handles;
};

Registry& registry()
{
    // Built on first use, so it is ready even for a handle created during static initialisation.
    static Registry r;
    return r;
}

} // namespace

void WorkerThreadRegistry::add(WorkerThreadHandle* handle)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.handles.push_back(handle);
}

void WorkerThreadRegistry::remove(WorkerThreadHandle* handle)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase(r.handles, handle);
}

size_t WorkerThreadRegistry::count()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.handles.size();
}

} // namespace qb::mem
