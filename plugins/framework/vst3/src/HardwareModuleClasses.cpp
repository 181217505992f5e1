// The two classes every effect module registers: the hardware-linked component and the
// hardware-linked edit controller, under the class ids its description gives (explicit texts,
// or else the compatibility ids). An effect module links this beside its own description
// functions and framework factory; the SDK's registration does the rest.

#include "framework/vst3/ODQVst3ControllerWrapper.h"
#include "framework/vst3/ODQVst3EffectWrapper.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"

namespace Kolvarden {

namespace {

FUID classIdOf(bool forController)
{
    FUID id;
    Vst::OVst3EffectWrapper::buildClassIdString(id, getPluginUniqueId(), getPluginName(), forController);
    return id;
}

} // namespace

const FUID& getPluginComponentClassId()
{
    static const FUID id = classIdOf(false);
    return id;
}

const FUID& getPluginControllerClassId()
{
    static const FUID id = classIdOf(true);
    return id;
}

FUnknown* createPluginComponent(void*)
{
    auto* component = new Vst::ODQVst3EffectWrapper;
    return static_cast<Vst::IAudioProcessor*>(component);
}

FUnknown* createPluginController(void*)
{
    auto* controller = new Vst::ODQVst3ControllerWrapper;
    return static_cast<Vst::IEditController*>(controller);
}

} // namespace Kolvarden
