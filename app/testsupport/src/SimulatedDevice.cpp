/*
 * Gives each test a simulator process to talk to: SetUp registers the memory server, then starts
 * the device, and the other methods send it control lines. They need a running device, as
 * stopDevice() leaves the pointer null.
 */
#include "app/testsupport/SimulatedDevice.h"

#include "devsim/DeviceMemory.h"

#include <cstdlib>

namespace qb::test {

void SimulatedDeviceTest::SetUp()
{
    // A fatal failure inside a called function ends that function alone; the macro makes SetUp
    // stop too.
    ASSERT_NO_FATAL_FAILURE(DriverModuleTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(registerMemoryServer());
    device = std::make_unique<DevsimProcess>(socketPath);
    std::string error;
    ASSERT_TRUE(device->start(error)) << error;
}

void SimulatedDeviceTest::stopDevice()
{
    if (!device)
        return;
    std::string error;
    EXPECT_TRUE(device->stop(error)) << error;
    device.reset();
}

void SimulatedDeviceTest::control(const std::string& line)
{
    std::string error;
    EXPECT_TRUE(device->control(line, error).has_value()) << line << ": " << error;
}

std::optional<int> SimulatedDeviceTest::deviceValue(const std::string& parameter, int channel)
{
    return device->value(parameter, channel);
}

// Loads the device's hex dump into a local DeviceMemory and takes the scene from there. A failure
// at any step gives an empty vector.
std::vector<std::uint8_t> SimulatedDeviceTest::deviceScene()
{
    std::string error;
    const auto lines = device->control("dump hex", error);
    if (!lines)
        return {};
    std::string text;
    for (const std::string& line : *lines)
        text += line + "\n";
    const auto image = qb::devsim::parseHexImage(text, error);
    qb::devsim::DeviceMemory memory;
    if (!image || !memory.load(*image))
        return {};
    return memory.dump(1);
}

} // namespace qb::test
