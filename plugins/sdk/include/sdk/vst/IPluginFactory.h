/*
 * Defines how a host lists and instantiates a module's classes. The host reads the class count,
 * fetches a record per index, and passes a class id from a record to createInstance. Later factory
 * interfaces extend the earlier ones with richer records, while the size and offset checks pin the
 * binary layout both sides share.
 */
#pragma once
// The module's class factory and the records it reports, byte-exact as hosts read them.

#include <cstddef>

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

struct PFactoryInfo {
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        // Each flag is a separate bit, so they combine with OR; bit 2 has no name here, which
        // makes kComponentNonDiscardable 8 rather than 4.
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    enum : int32 { kManyInstances = 0x7FFFFFFF };
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Starts with the same fields as PClassInfo, so the added ones begin at 116, exactly where the
// shorter record ends.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// The 16-bit name takes 128 bytes instead of 64, which moves classFlags from 116 to 180. Category
// and subCategories stay 8-bit, so this record can't be read through PClassInfo2.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    QB_TABLE_IID(IPluginFactory);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // On success *obj holds the single reference to the new instance.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// New methods go in a derived interface with its own id, so the virtual table slots of
// IPluginFactory keep their positions for hosts that know only that one.
class IPluginFactory2 : public IPluginFactory {
public:
    QB_TABLE_IID(IPluginFactory2);
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    QB_TABLE_IID(IPluginFactory3);
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

} // namespace Kolvarden

// Signatures of the module exports, for hosts that look them up by name.
extern "C" {
using GetFactoryProc = Kolvarden::IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
}
