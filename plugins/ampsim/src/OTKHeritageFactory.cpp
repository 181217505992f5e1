/*
 * Makes the effect, core, parameter storage and editor of an amp plug-in, with the model given to
 * the constructor deciding which core, parameter set and editor result. The editor comes from a
 * function pointer shared by every factory, so createEditor() returns null until
 * setAmpEditorMaker() has registered one.
 */
#include "ampsim/OTKHeritageFactory.h"

#include <atomic>

#include "ampsim/AmpParameters.h"
#include "ampsim/OTKHeritageStorage.h"
#include "ampsim/TKHeritageClean.h"
#include "ampsim/TKHeritageCrunch.h"
#include "ampsim/TKHeritageDrive.h"
#include "ampsim/TKHeritageLead.h"
#include "framework/OOldEffect.h"

namespace qb::ampsim {

namespace {

std::atomic<AmpEditorMaker> gEditorMaker { nullptr };

} // namespace

void setAmpEditorMaker(AmpEditorMaker maker)
{
    gEditorMaker.store(maker);
}

OTKHeritageFactory::OTKHeritageFactory(AmpModel model)
    : model_(model)
{
}

OEffect* OTKHeritageFactory::createEffect(OEffectWrapper* link)
{
    return new OOldEffect(link);
}

OPluginCore* OTKHeritageFactory::createPluginCore(OEffect* effect)
{
    switch (model_) {
    case AmpModel::kClean:
        return new TKHeritageClean(effect);
    case AmpModel::kCrunch:
        return new TKHeritageCrunch(effect);
    case AmpModel::kDrive:
        return new TKHeritageDrive(effect);
    // A model value outside the three cases above gets the lead core, so a core is always
    // returned.
    default:
        return new TKHeritageLead(effect);
    }
}

OParameterStorageBase* OTKHeritageFactory::createParameterStorage(OEffect* effect, int32_t)
{
    auto* storage = new OTKHeritageStorage(model_);
    const AmpParameterSet& set = ampParameters(model_);
    const auto count = int32_t(set.parameters.size());
    if (effect != nullptr)
        effect->attachStorage(storage, set.parameters.data(), set.programs.data(), kAmpProgramCount, count);
    else
        storage->setup(set.parameters.data(), set.programs.data(), kAmpProgramCount, count);
    return storage;
}

OGuiEditor* OTKHeritageFactory::createEditor(OEditorWrapper* link)
{
    // Loaded once, so the null test and the call use the same pointer even if another maker is
    // stored in between.
    const AmpEditorMaker maker = gEditorMaker.load();
    return maker != nullptr ? maker(model_, link) : nullptr;
}

} // namespace qb::ampsim
