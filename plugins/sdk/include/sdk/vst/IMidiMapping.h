#pragma once
// The controller's answer to which parameter a MIDI controller of an event input drives.
// [main-thread]

#include "sdk/base/FUnknown.h"
#include "sdk/base/InterfaceIds.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

// A MIDI controller number: 0 to 127 control changes, then the standard's extra numbers
// (128 aftertouch, 129 pitch bend, ...).
using CtrlNumber = int16;

class IMidiMapping : public FUnknown {
public:
    QB_TABLE_IID(IMidiMapping);
    // kResultOk with id set when the controller maps midiControllerNumber of that bus and
    // channel to a parameter; kResultFalse otherwise.
    virtual tresult getMidiControllerAssignment(
        int32 busIndex, int16 channel, CtrlNumber midiControllerNumber, ParamID& id)
        = 0;
};

} // namespace Kolvarden::Vst
