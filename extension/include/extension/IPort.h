#pragma once
// One of the host's audio or MIDI ports, as the port registry reports it. VST world.
// [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IPort : public FUnknown {
public:
    // {1A6EBAC4-3059-420E-9F64-55B874426F63}
    static constexpr TUID iid = QB_TUID(0x1A6EBAC4, 0x3059420E, 0x9F6455B8, 0x74426F63);
    // The port's kind, such as "audio"; never null, valid while the port lives.
    virtual const char8* getType() = 0;
    // Who provides it: "system" for a port of the audio hardware; never null.
    virtual const char8* getOwner() = 0;
    // The two further questions the host answers about a port.
    virtual TBool isInput() = 0;
    virtual TBool isHardware() = 0;
    // Whether the port can be used now.
    virtual TBool isValid() = 0;
    // The port's name ("QB318 Input 1", ...); never null, valid while the port lives.
    virtual const char16* getName() = 0;
};

} // namespace Kolvarden
