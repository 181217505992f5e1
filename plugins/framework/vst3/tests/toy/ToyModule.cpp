// The toy effect as a plug-in module: its component is the framework's component adapter,
// registered under the compatibility ids (ToyClasses in the test support). The controller is a plain edit
// controller that takes the component's messages and does nothing with them. QB_TOY_LAYOUT (0, 1, 2),
// QB_TOY_METERS and QB_TOY_MIDI choose the variant. With QB_TOY_LINKED the toy is built as a
// shipped effect module is: device-linked, and its two classes (the hardware-linked component
// and controller) come from the framework's module library.

#include "framework/testsupport/ToyEffect.h"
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
#ifndef QB_TOY_LINKED
#define QB_TOY_LINKED 0
#endif

namespace {

struct Variant {
    Variant()
    {
        toyConfig().layout = QB_TOY_LAYOUT;
        toyConfig().meterCount = QB_TOY_METERS;
        toyConfig().midi = QB_TOY_MIDI != 0;
        toyConfig().linked = QB_TOY_LINKED != 0;
    }
} gVariant;

} // namespace

#if !QB_TOY_LINKED

namespace {

// Takes the component's messages and keeps nothing of them.
class ToyController : public Kolvarden::Vst::EditControllerEx1 {
public:
    QB_FOBJECT_NAME("ToyController", EditControllerEx1)
    Kolvarden::tresult notify(Kolvarden::Vst::IMessage* message) override
    {
        return message != nullptr ? Kolvarden::kResultOk : Kolvarden::kInvalidArgument;
    }
};

} // namespace

namespace Kolvarden {

FUnknown* createPluginController(void*)
{
    auto* controller = new ToyController;
    return static_cast<Vst::IEditController*>(controller);
}

} // namespace Kolvarden

#endif
