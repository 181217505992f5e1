// The USB driver module of this build as the tests use it: registered in a test's own registry
// folder through the module's DllRegisterServer, then created by class id like the server does.
#pragma once

#include "testsupport/TempDir.h"
#include "usb/IUsbBulk.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::test {

// Path of the driver module under test ($QB318_USBDRIVER_MODULE); empty when not set.
std::string driverModulePath();

// Runs the DllRegisterServer of the module at `path` (absolute), which registers it in the
// registry that QB318_REGISTRY_DIR names. false with `error` on failure.
bool registerModule(const std::string& path, std::string& error);

// Points this process at `registryDir` (QB318_REGISTRY_DIR) and `socketPath`
// (QB318_DEVICE_SOCKET) and registers the driver module there. Call before threads of the
// test read the environment. false with `error` on failure.
bool prepareDriverModule(const std::string& registryDir, const std::string& socketPath, std::string& error);

// A new driver object through CoCreateInstance; null on failure (hr, when given, says why).
IUsbBulk* createDriver(HRESULT* hr = nullptr);

// Devices the driver lists now; -1 when the list cannot be had.
int listedDevices(IUsbBulk* driver);

// A test with the driver module registered in a registry of its own and pointed at a device
// socket, both in the test's own folder.
class DriverModuleTest : public testing::Test {
protected:
    explicit DriverModuleTest(const std::string& folderPrefix)
        : dir(folderPrefix)
    {
    }
    // Prepares the driver module (prepareDriverModule) in dir.
    void SetUp() override;
    // Also registers the memory server module ($QB318_MEMAPI_MODULE); call from SetUp.
    void registerMemoryServer();

    TempDir dir;
    std::string socketPath; // dir/dev.sock
};

} // namespace qb::test
