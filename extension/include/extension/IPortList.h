#pragma once
// A list of ports that a host channel fills with its input ports. The locator hands out a
// new one per request. VST world. [main-thread]

#include "extension/IPort.h"

namespace Kolvarden {

class IPortList : public FUnknown {
public:
    // {E934BAB8-BE4E-457C-9C0F-1910BF641ADC}
    static constexpr TUID iid = QB_TUID(0xE934BAB8, 0xBE4E457C, 0x9C0F1910, 0xBF641ADC);
    // Appends the port; the list holds a reference. kInvalidArgument for null.
    virtual tresult addPort(IPort* port) = 0;
    virtual int32 getPortCount() = 0;
    // The port at index, no reference added; null out of range.
    virtual IPort* getPort(int32 index) = 0;
};

} // namespace Kolvarden
