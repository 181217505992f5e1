// The toy effect as a plug-in module with an editor: the framework's component (ToyClasses in
// the framework's test support) and controller adapters under the compatibility ids, and the
// editor built from widget tables on the harness art (the module's resources) in the editor
// view adapter.

#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/TableDemoEditor.h"
#include "sdk/draw/ResourceTable.h"
#include "sdk/vst/PluginModule.h"

namespace {

OGuiEditor* makeEditor(OEditorWrapper* link)
{
    return new qb::test::TableDemoEditor(link);
}

struct Variant {
    Variant()
    {
        toyConfig().layout = 1;
        toyConfig().meterCount = 2;
        toyConfig().makeEditor = &makeEditor;
        qb::draw::setModuleResources(&qb::test::harnessResources());
    }
} gVariant;

} // namespace

namespace Kolvarden {

FUnknown* createPluginController(void*)
{
    auto* controller = new Vst::OVst3ControllerWrapper;
    return static_cast<Vst::IEditController*>(controller);
}

} // namespace Kolvarden
