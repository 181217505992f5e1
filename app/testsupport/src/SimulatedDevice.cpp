#include "app/testsupport/SimulatedDevice.h"

#include <cstdlib>

namespace qb::test {

void SimulatedDeviceTest::SetUp()
{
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
    std::string error;
    const auto lines = device->control("get " + parameter + " " + std::to_string(channel), error);
    if (!lines || lines->empty())
        return std::nullopt;
    // The value is the last word (the whole line when it has no space).
    const std::string& last = lines->back();
    const size_t space = last.find_last_of(' ');
    return std::atoi(last.c_str() + (space == std::string::npos ? 0 : space + 1));
}

} // namespace qb::test
