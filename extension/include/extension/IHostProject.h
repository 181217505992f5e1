#pragma once
// A host project as the extension sees it: its attribute storage (which the host saves and
// loads with the project), its modified mark and the storage notification it calls before it
// saves. VST world. [main-thread]

#include "extension/HostVariant.h"
#include "extension/IProjectStorageNotification.h"

namespace Kolvarden {

class IHostProject : public FUnknown {
public:
    // {DDDE1198-CCF5-465A-9112-E6BACDF8B27B}
    static constexpr TUID iid = QB_TUID(0xDDDE1198, 0xCCF5465A, 0x9112E6BA, 0xCDF8B27B);
    // Not held; called before each save until unregistered.
    virtual tresult registerStorageNotification(IProjectStorageNotification* notification) = 0;
    virtual tresult unregisterStorageNotification(IProjectStorageNotification* notification) = 0;
};

// The project's attribute storage: values under 8-bit keys, kept with the project.
class IProjectAttributeStorage : public FUnknown {
public:
    // {7A6F999F-BDBC-4BCC-AC40-3DABACE8A171}
    static constexpr TUID iid = QB_TUID(0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171);
    // Stores a copy (an object gets a reference); replaces the key's value.
    virtual tresult setAttribute(const char8* key, const HostVariant* value) = 0;
    // kResultFalse when the key holds nothing. An object comes with one reference and the
    // owned flag; texts point into the storage.
    virtual tresult getAttribute(const char8* key, HostVariant* value) = 0;
};

// The project's unsaved-changes mark.
class IProjectModified : public FUnknown {
public:
    // {61BEC62C-5BAB-4C38-B841-F90490872FD7}
    static constexpr TUID iid = QB_TUID(0x61BEC62C, 0x5BAB4C38, 0xB841F904, 0x90872FD7);
    virtual tresult setModified() = 0;
};

} // namespace Kolvarden
