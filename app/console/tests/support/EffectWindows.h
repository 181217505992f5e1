// What the console's tests of the effect windows share: the editor plug-ins of <bin>/fx
// beside the test program, the setup data on a given server, and a window of each kind.
#pragma once

#include "app/console/EffectEditorWindow.h"
#include "app/core/SetupData.h"
#include "fxeditors/IQBEffect.h"

#include <memory>
#include <string>

namespace qb::test {

enum class EffectWindowKind { kStrip, kAmp, kReverb };

// Every strip carries its effect on one DSP unit.
class UnitChannels : public qb::app::IEffectChannels {
public:
    explicit UnitChannels(int unit)
        : unit_(unit)
    {
    }
    int currentEffectType(int) const override { return unit_; }
    bool isEffectOn(int) const override { return true; }

private:
    int unit_;
};

// The root object of the editor plug-in of that name; null when it cannot be loaded.
IQBEffect* editorPlugIn(const char* name);
// The setup data's server parts: api's two interfaces.
qb::app::SetupDataParts serverParts(IQBMemAPI* api);
// The simulator's control line that makes the device run the effect (its amp model or
// reverb type); empty for the channel strip.
std::string deviceRunsEffect(EffectWindowKind kind, int type);
// A window of kind on api: the channel window of strip, or the reverb window; type is the amp
// model or the reverb type. The setup data must have the strip's effect.
std::unique_ptr<qb::app::EffectEditorWindow> openEffectWindow(qb::app::SetupData* setup, IQBMemAPI* api,
    EffectWindowKind kind, int type, int strip, qb::app::IEffectChannels* channels);

} // namespace qb::test
