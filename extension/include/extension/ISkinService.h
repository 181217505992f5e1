#pragma once
// The host's skin service: loads a module's skin resource and builds panes and windows from
// its named templates, binding their controls through a controller (IPlugController).
// VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class ISkinService : public FUnknown {
public:
    // {83424C65-EFD3-4800-BD10-8C370499F9D4}
    static constexpr TUID iid = QB_TUID(0x83424C65, 0xEFD34800, 0xBD108C37, 0x0499F9D4);
    // kResultOk when the module's resource (name compared without regard to case) is loaded.
    virtual tresult loadSkin(const char16* resourceName, void* moduleHandle) = 0;
    // Builds the template into parent with controller; kResultOk when built.
    virtual tresult createPane(const char8* templateName, FUnknown* parent, FUnknown* controller) = 0;
    // A new window (one reference for the caller) from the template, or null.
    virtual FUnknown* createWindow(const char8* templateName, FUnknown* controller) = 0;
};

// {7D04B5FD-E2C9-43FB-9CE9-5C9038994D1C}: a host object that the skin service is given
// through ISkinHostObjectSink.
inline constexpr TUID kSkinHostObjectIid = QB_TUID(0x7D04B5FD, 0xE2C943FB, 0x9CE95C90, 0x38994D1C);

// A further interface of the skin service.
class ISkinHostObjectSink : public FUnknown {
public:
    // {8C0DB48D-2E97-4D18-9852-9AE4F712ACE7}
    static constexpr TUID iid = QB_TUID(0x8C0DB48D, 0x2E974D18, 0x98529AE4, 0xF712ACE7);
    // Gives the skin the host object (the skin keeps a reference).
    virtual tresult setHostObject(FUnknown* object) = 0;
};

} // namespace Kolvarden
