#pragma once
// The reverb module's framework factory: makes the effect, its core and its storage for
// one build (hall, plate or room).

#include "framework/OWqzFactory.h"
#include "reverb/ReverbBuild.h"

namespace qb::reverb {

// Each module defines newPluginFactory() as new OSReverbFactory(reverbBuild(its type), its
// editor maker).
class OSReverbFactory : public OWqzFactory {
public:
    // Makes the editor of a build; the caller owns it.
    using EditorMaker = OGuiEditor* (*)(OEditorWrapper* link, ReverbType type);

    // Without a maker the effect has no editor.
    explicit OSReverbFactory(const ReverbBuild& build, EditorMaker makeEditor = nullptr);

    OEffect* createEffect(OEffectWrapper* link) override;
    OPluginCore* createPluginCore(OEffect* effect) override;
    // Installs the twelve parameters and six presets in effect (which selects program 0),
    // then selects the build's initial program; without an effect the storage is only set
    // up.
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) override;
    OGuiEditor* createEditor(OEditorWrapper* link) override;

    const ReverbBuild& getBuild() const { return build_; }

private:
    const ReverbBuild& build_;
    EditorMaker makeEditor_;
};

} // namespace qb::reverb
