/*
 * Makes the parts of one reverb plug-in: core, storage and editor are built for the type held in
 * build_, while the effect object is the same for each type.
 */
#include "reverb/OSReverbFactory.h"

#include "framework/OEffect.h"
#include "reverb/CSReverb.h"
#include "reverb/OSReverbEffect.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"

namespace qb::reverb {

OSReverbFactory::OSReverbFactory(const ReverbBuild& build, EditorMaker makeEditor)
    : build_(build)
    , makeEditor_(makeEditor)
{
}

OEffect* OSReverbFactory::createEffect(OEffectWrapper* link)
{
    return new OSReverbEffect(link);
}

OPluginCore* OSReverbFactory::createPluginCore(OEffect* effect)
{
    return new CSReverb(effect, build_.type);
}

OParameterStorageBase* OSReverbFactory::createParameterStorage(OEffect* effect, int32_t)
{
    auto* storage = new OSReverbStorage(build_.type);
    const auto& parameters = reverbParameterDescriptors();
    const auto& programs = reverbProgramDescriptors();
    // Without an effect the storage sets itself up; with one, the effect attaches it using the
    // same tables.
    if (effect == nullptr) {
        storage->setup(parameters.data(), programs.data(), kReverbProgramCount, kReverbParameterCount);
        return storage;
    }
    effect->attachStorage(
        storage, parameters.data(), programs.data(), kReverbProgramCount, kReverbParameterCount);
    // Follows the attach, which hands over the program table; program 0 is not selected
    // explicitly.
    if (build_.initialProgram != 0)
        effect->selectProgram(build_.initialProgram);
    return storage;
}

OGuiEditor* OSReverbFactory::createEditor(OEditorWrapper* link)
{
    // A factory made without an editor maker yields no editor.
    return makeEditor_ != nullptr ? makeEditor_(link, build_.type) : nullptr;
}

} // namespace qb::reverb
