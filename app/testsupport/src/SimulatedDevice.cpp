#include "app/testsupport/SimulatedDevice.h"

#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <QCoreApplication>

#include <cstdlib>

namespace qb::test {

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

void SimulatedDeviceTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    const std::string socketPath = dir.file("dev.sock");
    std::string error;
    ASSERT_TRUE(prepareDriverModule(dir.file("registry"), socketPath, error)) << error;
    const char* memapi = std::getenv("QB318_MEMAPI_MODULE");
    ASSERT_TRUE(memapi && *memapi) << "QB318_MEMAPI_MODULE is not set";
    ASSERT_TRUE(registerModule(memapi, error)) << error;
    device = std::make_unique<DevsimProcess>(socketPath);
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
    return std::atoi(lines->back().c_str() + lines->back().find_last_of(' ') + 1);
}

} // namespace qb::test
