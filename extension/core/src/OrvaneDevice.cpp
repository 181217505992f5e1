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

tresult OrvaneDevice::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid)) {
        addRef();
        *obj = static_cast<IPluginBase*>(this);
        return kResultOk;
    }
    if (queryAs<IPlugDevice>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 OrvaneDevice::release()
{
    const uint32 left = --count_;
    if (left == 0)
        delete this;
    return left;
}

tresult OrvaneDevice::openSetupWindow()
{
    if (QB_ZRPX* central = centralObject())
        central->requestHWSetupWindow();
    return kResultOk;
}

} // namespace qb::extension
