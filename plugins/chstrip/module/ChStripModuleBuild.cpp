// The channel strip as a plug-in module of one build: QB_CHSTRIP_MONO selects the mono build.
// The description, the framework factory and the hardware-linked classes come from the
// libraries; this only fixes the build before the host can ask the module anything.

#include "chstrip/ChStripModule.h"

#ifndef QB_CHSTRIP_MONO
#error "QB_CHSTRIP_MONO selects the build: 0 stereo, 1 mono"
#endif

namespace {

struct Build {
    Build() { qb::chstrip::setModuleBuild(QB_CHSTRIP_MONO != 0); }
} gBuild;

} // namespace
