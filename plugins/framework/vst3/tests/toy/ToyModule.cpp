// The toy effect as a plug-in module: its component is the framework's component adapter,
// registered under the compatibility ids. The controller is a plain edit controller that
// takes the component's messages and does nothing with them. QB_TOY_LAYOUT (0, 1, 2),
// QB_TOY_METERS and QB_TOY_MIDI choose the variant.

#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/EditControllerEx1.h"
#include "sdk/vst/PluginModule.h"

#ifndef QB_TOY_LAYOUT
#define QB_TOY_LAYOUT 1
#endif
#ifndef QB_TOY_METERS
#define QB_TOY_METERS 2
#endif
#ifndef QB_TOY_MIDI
#define QB_TOY_MIDI 0
#endif

namespace {

struct Variant {
    Variant()
    {
        toyConfig().layout = QB_TOY_LAYOUT;
        toyConfig().meterCount = QB_TOY_METERS;
        toyConfig().midi = QB_TOY_MIDI != 0;
    }
} gVariant;

// Takes the component's messages and keeps nothing of them.
class ToyController : public Kolvarden::Vst::EditControllerEx1 {
public:
    QB_FOBJECT_NAME("ToyController", EditControllerEx1)
    Kolvarden::tresult notify(Kolvarden::Vst::IMessage* message) override
    {
        return message != nullptr ? Kolvarden::kResultOk : Kolvarden::kInvalidArgument;
    }
};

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
FUnknown* createPluginController(void*)
{
    auto* controller = new ToyController;
    return static_cast<Vst::IEditController*>(controller);
}

} // namespace Kolvarden
