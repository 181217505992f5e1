// One amp module: QB_AMP_MODEL (an AmpModel value) chooses the model while the module loads,
// before the host asks for its factory. The two classes come from the framework's module
// library, the description from the amp's module library.

#include "ampsim/AmpModule.h"

#ifndef QB_AMP_MODEL
#error "QB_AMP_MODEL must name the module's model"
#endif

namespace {

struct ModelAtLoad {
    ModelAtLoad() { qb::ampsim::setModuleModel(qb::ampsim::AmpModel(QB_AMP_MODEL)); }
} gModelAtLoad;

} // namespace
