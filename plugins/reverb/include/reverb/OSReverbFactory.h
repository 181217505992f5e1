#pragma once
// The reverb module's framework factory: makes the effect, its core and its storage for
// one build (hall, plate or room).

#include "framework/OWqzFactory.h"
#include "reverb/ReverbBuild.h"

namespace qb::reverb {

// Each module defines newPluginFactory() as new OSReverbFactory(reverbBuild(its type)).
class OSReverbFactory : public OWqzFactory {
public:
    explicit OSReverbFactory(const ReverbBuild& build);

    OEffect* createEffect(OEffectWrapper* link) override;
    OPluginCore* createPluginCore(OEffect* effect) override;
    // Installs the twelve parameters and six presets in effect (which selects program 0),
    // then selects the build's initial program; without an effect the storage is only set
    // up.
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) override;
    // The editor comes with the GUI framework: none yet.
    OGuiEditor* createEditor(OEditorWrapper* link) override;

    const ReverbBuild& getBuild() const { return build_; }

private:
    const ReverbBuild& build_;
};

} // namespace qb::reverb
