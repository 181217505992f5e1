// One reverb module: QB_REVERB_TYPE (a ReverbType value) chooses the build while the module
// loads, before the host asks for its factory. The two classes come from the framework's
// module library, the description from the reverb's module library.

#include "reverb/ReverbModule.h"

#ifndef QB_REVERB_TYPE
#error "QB_REVERB_TYPE must name the module's reverb type"
#endif

namespace {

struct TypeAtLoad {
    TypeAtLoad() { qb::reverb::setModuleType(qb::reverb::ReverbType(QB_REVERB_TYPE)); }
} gTypeAtLoad;

} // namespace
