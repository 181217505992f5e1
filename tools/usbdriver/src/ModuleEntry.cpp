// The module's four exports: the class factory of the driver object and its registration
// under the driver's class id.
#include "UsbBulkObjects.h"

#include <new>

namespace qb::usbdriver {
namespace {

// Counts the server locks still held. DllCanUnloadNow answers S_FALSE while it is above zero, even
// when no object is alive.
std::atomic<long> g_locks { 0 };

class UsbBulkFactory final : public qb::com::ClassFactoryBase<UsbBulkFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        // The core is made first: without one the lambda returns null and no UsbBulk is built. The
        // new object starts with one reference of its own.
        return qb::com::createAndQuery(outer, iid, out, []() -> UsbBulk* {
            auto core = DriverCore::create();
            return core ? new (std::nothrow) UsbBulk(std::move(core)) : nullptr;
        });
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock == TRUE)
            ++g_locks;
        else if (g_locks > 0)
            --g_locks;
        return S_OK;
    }
};

} // namespace
} // namespace qb::usbdriver

using namespace qb::usbdriver;

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    return qb::com::getClassObject<UsbBulkFactory>(clsid, CLSID_UsbBulk, iid, out);
}

extern "C" HRESULT DllCanUnloadNow()
{
    // Objects and locks must both be at zero, because S_OK allows COM to unload the code that a
    // live object would still run.
    return liveObjects() == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    return ComRegisterInprocServer(
        CLSID_UsbBulk, u"QB318 USB bulk driver", reinterpret_cast<const void*>(&DllRegisterServer), u"Both");
}

extern "C" HRESULT DllUnregisterServer()
{
    return ComUnregisterInprocServer(CLSID_UsbBulk, reinterpret_cast<const void*>(&DllUnregisterServer));
}
