#include "extension/core/OrvaneServiceGetter.h"

#include <new>

#include "extension/core/ModuleState.h"

namespace qb::extension {

using namespace Kolvarden;

FUnknown* OrvaneServiceGetter::createInstance(void*)
{
    auto* getter = new (std::nothrow) OrvaneServiceGetter;
    return getter ? static_cast<IPluginBase*>(getter) : nullptr;
}

tresult OrvaneServiceGetter::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid)) {
        addRef();
        *obj = static_cast<IPluginBase*>(this);
        return kResultOk;
    }
    if (queryAs<IOrvaneServiceGetter>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 OrvaneServiceGetter::release()
{
    const uint32 left = --count_;
    if (left == 0)
        delete this;
    return left;
}

IOrvaneService* OrvaneServiceGetter::getService()
{
    return publishedService();
}

} // namespace qb::extension
