/*
 * Environment variables settle which driver binary, registry folder and device socket a test uses,
 * and the binary is then loaded just long enough to run its registration export. The folder and
 * socket are set before that export runs, because registration goes to whatever folder the
 * variable names at that moment. The fixture's SetUp does all this, so a test body can go straight
 * to creating driver objects by class id and asking them for their devices.
 */
#include "usbdriver/testsupport/DriverModule.h"
#include "testsupport/Wait.h"

#include "usbdriver/WireSocket.h"

#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <thread>

namespace qb::test {

std::string driverModulePath()
{
    const char* path = std::getenv("QB318_USBDRIVER_MODULE");
    return path ? path : "";
}

bool registerModule(const std::string& path, std::string& error)
{
    // COM keeps its own handle once it loads the module; this one only reaches the export.
    void* module = ::dlopen(path.c_str(), RTLD_NOW);
    if (!module) {
        error = ::dlerror();
        return false;
    }
    // A module without the export leaves reg null and takes the E_FAIL path, so it gets the same
    // error text as a registration that ran and failed.
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(module, "DllRegisterServer"));
    const HRESULT hr = reg ? reg() : E_FAIL;
    ::dlclose(module);
    if (FAILED(hr)) {
        error = "DllRegisterServer of " + path + " failed";
        return false;
    }
    return true;
}

bool prepareDriverModule(const std::string& registryDir, const std::string& socketPath, std::string& error)
{
    ::setenv("QB318_REGISTRY_DIR", registryDir.c_str(), 1);
    ::setenv("QB318_DEVICE_SOCKET", socketPath.c_str(), 1);
    const std::string path = driverModulePath();
    if (path.empty()) {
        error = "QB318_USBDRIVER_MODULE is not set";
        return false;
    }
    return registerModule(path, error);
}

IUsbBulk* createDriver(HRESULT* hr)
{
    void* out = nullptr;
    const HRESULT r = CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER, IID_IUsbBulk, &out);
    if (hr)
        *hr = r;
    return SUCCEEDED(r) ? static_cast<IUsbBulk*>(out) : nullptr;
}

int listedDevices(IUsbBulk* driver)
{
    UsbBulkDeviceList list {};
    if (!driver || FAILED(driver->getDeviceList(&list)))
        return -1;
    // The record array belongs to the caller once the call succeeds; the count sits in the local
    // struct, so it can still be read after the free.
    CoTaskMemFree(list.records);
    return static_cast<int>(list.count);
}

void DriverModuleTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    socketPath = dir.file("dev.sock");
    std::string error;
    ASSERT_TRUE(prepareDriverModule(dir.file("registry"), socketPath, error)) << error;
}

void DriverModuleTest::registerMemoryServer()
{
    const char* module = std::getenv("QB318_MEMAPI_MODULE");
    ASSERT_TRUE(module && *module) << "QB318_MEMAPI_MODULE is not set";
    std::string error;
    ASSERT_TRUE(registerModule(module, error)) << error;
}

} // namespace qb::test
