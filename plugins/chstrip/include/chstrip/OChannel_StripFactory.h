#pragma once
// The channel strip's framework factory: makes the effect, its core and its storage for the
// stereo or the mono build.

#include <string>

#include "framework/OWqzFactory.h"

namespace qb::chstrip {

// Each module defines newPluginFactory() as new OChannel_StripFactory(its build).
class OChannel_StripFactory : public OWqzFactory {
public:
    // morphRoot: the PZBX folder the storages scan (empty = the machine's).
    explicit OChannel_StripFactory(bool mono, std::string morphRoot = {});

    OEffect* createEffect(OEffectWrapper* link) override;
    OPluginCore* createPluginCore(OEffect* effect) override;
    // The 22 parameters and the "Init1" program: installed in effect with attachStorage
    // when one is given (which selects program 0), else only set up.
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) override;
    // A new editor of the build from the maker the module installed; none without one.
    OGuiEditor* createEditor(OEditorWrapper* link) override;

    bool isMono() const { return mono_; }

    // What makes the editors: the module that links the editor installs it once when it
    // loads (the effect library itself has no GUI). [any-thread]
    using EditorMaker = OGuiEditor* (*)(OEditorWrapper* link, bool mono);
    static void setEditorMaker(EditorMaker maker);

private:
    bool mono_;
    std::string morphRoot_;
};

} // namespace qb::chstrip
