// The device simulator in its own process, with the USB driver module and the memory server
// module of this build registered in the test's own registry to reach it: the base of the
// end-to-end tests of the application and its console.
#pragma once

#include "devsim/testsupport/DevsimProcess.h"
#include "testsupport/QtWait.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// Deadline of a wait for the simulator: several processes on a loaded machine.
constexpr int kSlowMs = 20000;

class SimulatedDeviceTest : public DriverModuleTest {
protected:
    explicit SimulatedDeviceTest(const std::string& folderPrefix)
        : DriverModuleTest(folderPrefix)
    {
    }

    // Registers $QB318_USBDRIVER_MODULE and $QB318_MEMAPI_MODULE in a registry inside dir,
    // points the driver at a device socket there and starts the simulator on it.
    void SetUp() override;
    // Stops the simulator; call once everything that talks to it is gone.
    void stopDevice();
    // One control line for the simulator, which must take it.
    void control(const std::string& line);
    // The simulator's value of a parameter (address or name); nothing when it cannot be read.
    std::optional<int> deviceValue(const std::string& parameter, int channel);
    // The simulator's whole memory as a scene blob, as it would send it; empty when it cannot
    // be had.
    std::vector<std::uint8_t> deviceScene();

    std::unique_ptr<DevsimProcess> device;
};

} // namespace qb::test
