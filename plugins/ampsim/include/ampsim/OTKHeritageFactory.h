#pragma once
// The amp module's framework factory: makes the effect (a plain OOldEffect: the amp adds
// nothing to it, so its state is the framework's tag and one value per parameter), the
// model's core and its device-linked storage.

#include "ampsim/AmpModel.h"
#include "framework/OWqzFactory.h"

namespace qb::ampsim {

// Makes a model's editor for an editor host link, or null.
using AmpEditorMaker = OGuiEditor* (*)(AmpModel model, OEditorWrapper* link);
// The maker createEditor asks; a module that carries the editors sets it while it loads.
// Null (the default): no editor. [any-thread] before the first factory is made.
void setAmpEditorMaker(AmpEditorMaker maker);

class OTKHeritageFactory : public OWqzFactory {
public:
    explicit OTKHeritageFactory(AmpModel model);

    OEffect* createEffect(OEffectWrapper* link) override;
    // TKHeritageClean, TKHeritageCrunch, TKHeritageLead or TKHeritageDrive.
    OPluginCore* createPluginCore(OEffect* effect) override;
    // Installs the model's parameters and its three programs in effect; without an effect
    // the storage is only set up.
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) override;
    // The model's editor from the maker set with setAmpEditorMaker; null without one.
    OGuiEditor* createEditor(OEditorWrapper* link) override;

    AmpModel getModel() const { return model_; }

private:
    AmpModel model_;
};

} // namespace qb::ampsim
