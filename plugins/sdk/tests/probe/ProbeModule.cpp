// A minimal plug-in module for host tests: two classes registered through the shared
// registration code. QB_PROBE_VARIANT (1 or 2) gives two distinct modules from one source.

#include <atomic>

#include "IProbe.h"
#include "sdk/base/FObject.h"
#include "sdk/vst/IPluginBase.h"
#include "sdk/vst/PluginModule.h"

#ifndef QB_PROBE_VARIANT
#define QB_PROBE_VARIANT 1
#endif

using namespace Kolvarden;

namespace {

// Counts live ProbeObjects of both classes together. Each built module has its own count, since
// the variable has internal linkage.
std::atomic<int32> gLive { 0 };

class ProbeObject : public FObject, public IPluginBase, public IProbe {
public:
    ProbeObject() { ++gLive; }
    ~ProbeObject() override { --gLive; }

    tresult queryInterface(const TUID iid, void** obj) override
    {
        // The first match ends the search; ids that neither interface answers fall through to
        // FObject.
        if (queryAs<IPluginBase>(this, iid, obj) || queryAs<IProbe>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // These two give the interfaces and FObject one final overrider, so a reference taken through
    // either interface pointer lands in the same FObject count.
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    // The qualified call gives FObject's own id, so component and controller report the same one
    // here, not the ids registered below.
    void getObjectClassId(TUID out) override { FObject::classId().toBytes(out); }
    int32 liveInstances() override { return gLive.load(); }
    void* moduleHandle() override { return getModuleHandle(); }
    void* editorModuleHandle() override { return getEditorModuleHandle(); }

    // The cast makes lookup find FObject's unknown(); an uncast call would name this method again
    // and recurse.
    FUnknown* unknown() { return static_cast<FObject*>(this)->unknown(); }
};

class ProbeComponent : public ProbeObject {
public:
    QB_FOBJECT_NAME("ProbeComponent", FObject)
};

class ProbeController : public ProbeObject {
public:
    QB_FOBJECT_NAME("ProbeController", FObject)
};

} // namespace

#if QB_PROBE_VARIANT == 1
const char* getPluginName()
{
    return "QB Probe A";
}
const char* getPluginCategory()
{
    return "Fx|Probe";
}
#else
// Long enough that "%s Controller" must be cut at the record's field width.
const char* getPluginName()
{
    return "QB Probe B with a display name long enough to be cut short";
}
const char* getPluginCategory()
{
    return "Fx|Probe|Other";
}
#endif
const char* getPluginVersion()
{
    return "1.0.0";
}
const char* getPluginVendor()
{
    return "QB318 Test Bench";
}
const char* getPluginVendorUrl()
{
    return "https://qb318.invalid/probe";
}
const char* getPluginVendorEmail()
{
    return "mailto:probe@qb318.invalid";
}

namespace Kolvarden {

const FUID& getPluginComponentClassId()
{
    // The last word carries the variant (1 or 2), so the two modules never share a class id; the
    // second word, 0 here and 1 below, separates component from controller.
    static const FUID id(0x51B0BE00, 0x00000000, 0xA0000000, 0x00000000 + QB_PROBE_VARIANT);
    return id;
}
const FUID& getPluginControllerClassId()
{
    static const FUID id(0x51B0BE00, 0x00000001, 0xA0000000, 0x00000000 + QB_PROBE_VARIANT);
    return id;
}
FUnknown* createPluginComponent(void*)
{
    // The context argument is ignored, and nothing here keeps the new object: the caller must
    // release it.
    return (new ProbeComponent)->unknown();
}
FUnknown* createPluginController(void*)
{
    return (new ProbeController)->unknown();
}

} // namespace Kolvarden
