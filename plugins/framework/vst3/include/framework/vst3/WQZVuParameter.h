#pragma once
// Read-only placeholder of a meter output of the generic controller: "VU", id 0x10000000 + i.
// [main-thread]

#include "sdk/vst/Parameter.h"

namespace Kolvarden::Vst {

class WQZVuParameter : public Parameter {
public:
    explicit WQZVuParameter(int32 index);
};

} // namespace Kolvarden::Vst
