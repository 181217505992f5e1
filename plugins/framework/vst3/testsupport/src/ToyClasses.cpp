// The toy's component class under the compatibility ids, for toy modules that are not
// device-linked: the framework's component adapter. Each such module adds its own
// createPluginController.

#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"

namespace {

Kolvarden::FUID compatibilityId(bool forController)
{
    Kolvarden::FUID id;
    Kolvarden::Vst::OVst3EffectWrapper::buildClassIdString(
        id, getPluginUniqueId(), getPluginName(), forController);
    return id;
}

} // namespace

namespace Kolvarden {

const FUID& getPluginComponentClassId()
{
    static const FUID id = compatibilityId(false);
    return id;
}
const FUID& getPluginControllerClassId()
{
    static const FUID id = compatibilityId(true);
    return id;
}
FUnknown* createPluginComponent(void*)
{
    auto* component = new Vst::OVst3EffectWrapper;
    return static_cast<Vst::IAudioProcessor*>(component);
}

} // namespace Kolvarden
