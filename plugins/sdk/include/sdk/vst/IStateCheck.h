#pragma once
// A component's own judgement of a state chunk, asked before the chunk is handed to setState:
// a preset from another writer may hold a form the component reads that it never writes, and
// a cut or foreign chunk must be refused before anything of it is applied. [main-thread]

#include "sdk/base/IBStream.h"

namespace Kolvarden::Vst {

class IStateCheck : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5D6B5180, 0xF6814C20, 0xAF5E4DF0, 0xF4CA7AED);
    // kResultOk when setState would take state whole, from the stream's position to its end:
    // read every byte of it and find nothing damaged. kResultFalse when it would refuse it,
    // find it cut or damaged, or leave bytes after it unread (and without a stream). Only
    // reads the stream: nothing of the component, its effect or its device changes.
    virtual tresult checkState(IBStream* state) = 0;
};

} // namespace Kolvarden::Vst
