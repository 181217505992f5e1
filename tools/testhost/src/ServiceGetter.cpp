/*
 * Registers a factory that wraps the given service in a new ServiceGetter on each call; the
 * service must outlive its use.
 */
#include "testhost/ServiceGetter.h"

namespace qb::testhost {

using namespace Kolvarden;

void registerServiceGetter(ObjectManager& manager, IOrvaneService* service)
{
    manager.registerClass(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText,
        [service]() -> FUnknown* { return static_cast<IPluginBase*>(new ServiceGetter(service)); });
}

} // namespace qb::testhost
