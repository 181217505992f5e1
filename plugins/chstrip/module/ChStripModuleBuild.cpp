// The channel strip as a plug-in module of one build: QB_CHSTRIP_MONO selects the mono build.
// The description, the framework factory, the hardware-linked classes and the editor come
// from the libraries; this only fixes the build and installs the editor before the host can
// ask the module anything.

#include "chstrip/ChStripModule.h"
#include "chstrip/editor/ChStripEditorModule.h"

#ifndef QB_CHSTRIP_MONO
#error "QB_CHSTRIP_MONO selects the build: 0 stereo, 1 mono"
#endif

namespace {

struct Build {
    Build()
    {
        qb::chstrip::setModuleBuild(QB_CHSTRIP_MONO != 0);
        qb::chstrip::installChStripEditor();
    }
} gBuild;

} // namespace
