/*
 * Creates the parts of one channel strip (effect, core, parameter storage and editor), passing the
 * mono setting to each part that takes it.
 */
#include "chstrip/OChannel_StripFactory.h"

#include <atomic>

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripStorage.h"

namespace qb::chstrip {

OChannel_StripFactory::OChannel_StripFactory(bool mono, std::string morphRoot)
    : mono_(mono)
    , morphRoot_(std::move(morphRoot))
{
}

OEffect* OChannel_StripFactory::createEffect(OEffectWrapper* link)
{
    return new OChannel_StripEffect(link);
}

OPluginCore* OChannel_StripFactory::createPluginCore(OEffect* effect)
{
    return new Channel_Strip(effect, mono_);
}

OParameterStorageBase* OChannel_StripFactory::createParameterStorage(OEffect* effect, int32_t)
{
    auto* storage = new OChannel_StripStorage(mono_, morphRoot_);
    // Both branches hand over the same descriptor tables; without an effect to attach to, the
    // storage is set up on its own.
    if (effect) {
        effect->attachStorage(
            storage, parameterDescriptors(), programDescriptors(), kProgramCount, kParamCount);
    } else {
        storage->setup(parameterDescriptors(), programDescriptors(), kProgramCount, kParamCount);
    }
    return storage;
}

namespace {

std::atomic<OChannel_StripFactory::EditorMaker> gEditorMaker { nullptr };

} // namespace

void OChannel_StripFactory::setEditorMaker(EditorMaker maker)
{
    // The maker is shared by every factory in the process. It is atomic so that it can be set
    // while another thread creates an editor.
    gEditorMaker.store(maker);
}

OGuiEditor* OChannel_StripFactory::createEditor(OEditorWrapper* link)
{
    // Loaded once, so the null test and the call see the same pointer even if the maker is
    // replaced in between. Without a maker there is no editor.
    const EditorMaker maker = gEditorMaker.load();
    return maker != nullptr ? maker(link, mono_) : nullptr;
}

} // namespace qb::chstrip
