/*
 * Connects one hosted effect to the host's pane views. createView hands out either the effect's
 * own editor or the host's preset view, which gets this object as its create and select client.
 * The preset calls then come back here and are passed on to the effect, which does the loading,
 * saving and snapshots. Once forgetEffect has run they answer null or false.
 */
#include "extension/core/CustomPanePluginEditController.h"

#include <cstring>
#include <string>

#include "HostLinks.h"
#include "sdk/vst/IPlugView.h"

namespace qb::extension {

using namespace Kolvarden;

CustomPanePluginEditController::CustomPanePluginEditController(CustomPaneVstPlugin* effect)
    : hostContext_(effect ? effect->hostContext() : nullptr)
    , effect_(effect)
{
    // Holds a reference for as long as effect_ is set; forgetEffect gives it back.
    if (effect_)
        effect_->addRef();
}

CustomPanePluginEditController::~CustomPanePluginEditController()
{
    forgetEffect();
}

void CustomPanePluginEditController::forgetEffect()
{
    // The member is null before the release, so a call that arrives during it finds no effect, and
    // the destructor can repeat this after an explicit call.
    if (CustomPaneVstPlugin* effect = std::exchange(effect_, nullptr))
        effect->release();
}

tresult CustomPanePluginEditController::getValueByName(const char8*, IHostValue** value)
{
    if (value)
        *value = nullptr;
    return kResultFalse;
}

tresult CustomPanePluginEditController::valueChanged(IHostValue*, int32)
{
    return kResultFalse;
}

tresult CustomPanePluginEditController::createView(const char8* name, FUnknown* parent, FUnknown** view)
{
    if (view)
        *view = nullptr;
    if (!name || !effect_)
        return kResultFalse;
    if (std::strcmp(name, "editor") == 0) {
        Vst::IEditController* controller = effect_->controller();
        IPlugView* made = controller ? controller->createView("editor") : nullptr;
        if (!made)
            return kResultFalse;
        // createView returned a reference the caller now owns. If the caller passed no place for
        // it, it has to be released here.
        if (view)
            *view = made;
        else
            made->release();
        return kResultOk;
    }
    if (std::strcmp(name, "presets") == 0) {
        // Located and set up on the first request, then reused. A failed lookup leaves the pointer
        // null, so the next request tries again.
        if (!presetView_) {
            presetView_ = locate<IPresetView>(query<IZRPXHostAccess>(hostContext_.get()).get());
            if (!presetView_)
                return kResultFalse;
            presetView_->setCreateClient(this);
            presetView_->setSelectClient(this);
            // Vendor "V" and effect "LUM-Q Hall" give the folder "Presets/VST Presets/V/LUM-Q
            // Hall" and the key "LX629HardwarePaneV/LUM-Q Hall", which keeps the presets of
            // different effects apart.
            const std::string tail = std::string(effect_->vendor()) + "/" + effect_->name();
            const std::string folder = "Presets/VST Presets/" + tail;
            // Turns each byte into one UTF-16 unit, which is exact for ASCII text only.
            std::u16string wide(folder.begin(), folder.end());
            presetView_->setPresetFolder(wide.c_str());
            presetView_->setPresetKey(("LX629HardwarePane" + tail).c_str());
        }
        return presetView_->createView(name, parent, view);
    }
    return kResultFalse;
}

FUnknown* CustomPanePluginEditController::getCurrentMedium()
{
    return effect_ ? effect_->currentPreset() : nullptr;
}

TBool CustomPanePluginEditController::takeSnapshot()
{
    return effect_ && effect_->takeSnapshot();
}

TBool CustomPanePluginEditController::loadMedium(FUnknown* medium)
{
    return effect_ && effect_->loadPresetFromMedia(medium);
}

TBool CustomPanePluginEditController::restoreSnapshot()
{
    return effect_ && effect_->restoreSnapshot();
}

TBool CustomPanePluginEditController::prepareNewMedium(FUnknown* medium, IMediaAttributes* attributes)
{
    if (!effect_)
        return false;
    // The attributes are optional; the preset is saved with or without them, and the result is
    // that of the save alone.
    if (attributes) {
        attributes->setText("Fx|LX629|OnlyRT|External|DSPBased", "", 2);
        attributes->setText("PlugInName", effect_->name(), 2);
        attributes->setText("PlugInVendor", effect_->vendor(), 2);
    }
    return effect_->savePresetToMedia(medium);
}

} // namespace qb::extension
