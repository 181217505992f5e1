#pragma once
// Read-only placeholder of a MIDI controller input: "MIDI", id 0x20000000 + n (0..127 control
// changes, 128 ignored, 129 pitch bend). [main-thread]

#include "sdk/vst/Parameter.h"

namespace Kolvarden::Vst {

class WQZMidiParameter : public Parameter {
public:
    explicit WQZMidiParameter(int32 index);
};

} // namespace Kolvarden::Vst
