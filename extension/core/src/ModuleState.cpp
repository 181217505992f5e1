#include "extension/core/ModuleState.h"

#include <atomic>

namespace qb::extension {

namespace {
std::atomic<QB_ZRPX*> gCentral { nullptr };
std::atomic<Kolvarden::IOrvaneService*> gService { nullptr };
} // namespace

QB_ZRPX* centralObject()
{
    return gCentral.load();
}

Kolvarden::IOrvaneService* publishedService()
{
    return gService.load();
}

void detail::publish(QB_ZRPX* object, Kolvarden::IOrvaneService* service)
{
    gCentral.store(object);
    gService.store(service);
}

} // namespace qb::extension
