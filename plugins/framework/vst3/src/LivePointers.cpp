/*
 * Keeps a mutex-guarded set of kind and address pairs, so that code handed a raw pointer can ask
 * whether its object is registered before using it.
 */
#include "framework/vst3/LivePointers.h"

#include <mutex>
#include <set>
#include <utility>

namespace qb::framework::vst3 {

namespace {

struct Registry {
    std::mutex mutex;
    // The kind is part of the key: an address can be live under two kinds and leave one without
    // losing the other.
    std::set<std::pair<int, const void*>> live;
};

Registry& registry()
{
    // Goes with the module's statics, so nothing of it stays behind when a host unloads it.
    static Registry r;
    return r;
}

} // namespace

void registerLive(LiveKind kind, const void* pointer)
{
    if (pointer == nullptr)
        return;
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    r.live.insert({ int(kind), pointer });
}

void unregisterLive(LiveKind kind, const void* pointer)
{
    if (pointer == nullptr)
        return;
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    r.live.erase({ int(kind), pointer });
}

bool isLive(LiveKind kind, const void* pointer)
{
    if (pointer == nullptr)
        return false;
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    return r.live.count({ int(kind), pointer }) != 0;
}

} // namespace qb::framework::vst3
