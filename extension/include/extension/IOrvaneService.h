#pragma once
// The host extension's service to the effect plug-ins: device-memory objects of their own.
// VST world: an FUnknown interface. The memory-server objects it hands out are COM objects
// (IQBMemAPI) and are used only through COM calls. [main-thread]

#include "sdk/base/FUnknown.h"

class IQBMemAPI;

namespace Kolvarden {

class IOrvanePlugin;

// What the registration operations answer: the value of the COM failure code, as the
// extension has always answered them (callers ignore it).
inline constexpr tresult kOrvaneServiceNotSupported = tresult(0x80004005u);

class IOrvaneService : public FUnknown {
public:
    // {CA58D84C-D554-627A-BD58-884665D21A8D}
    static constexpr TUID iid = QB_TUID(0xCA58D84C, 0xD554627A, 0xBD588846, 0x65D21A8D);
    // Do nothing; kOrvaneServiceNotSupported.
    virtual tresult registerPlugin(IOrvanePlugin* plugin) = 0;
    virtual tresult unregisterPlugin(IOrvanePlugin* plugin) = 0;
    virtual tresult connectPlugin(IOrvanePlugin* plugin) = 0;
    // A new device-memory object for the caller, which owns its one reference: 0 with *out
    // set, or 1 with *out null when none can be made.
    virtual tresult createMemAPI(IQBMemAPI** out) = 0;
    // Gives back an object from createMemAPI: 0, or 1 for null.
    virtual tresult releaseMemAPI(IQBMemAPI* memApi) = 0;
};

} // namespace Kolvarden
