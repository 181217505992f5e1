#include "extension/core/OrvaneDevice.h"

#include <new>

#include "extension/core/ModuleState.h"
#include "extension/core/QB_ZRPX.h"

namespace qb::extension {

using namespace Kolvarden;

FUnknown* OrvaneDevice::createInstance(void*)
{
    auto* device = new (std::nothrow) OrvaneDevice;
    return device ? static_cast<IPluginBase*>(device) : nullptr;
}

tresult OrvaneDevice::openSetupWindow()
{
    if (QB_ZRPX* central = centralObject())
        central->requestHWSetupWindow();
    return kResultOk;
}

} // namespace qb::extension
