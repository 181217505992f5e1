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

IOrvaneService* OrvaneServiceGetter::getService()
{
    return publishedService();
}

} // namespace qb::extension
