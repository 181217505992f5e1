// qb318-devsim as a separate process: the fixture the end-to-end tests of the upper layers use.
#include "support/DevicePort.h"

#include "devsim/DeviceMemory.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/WireSocket.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qb;
using namespace qb::test;

// socketPath comes from the base fixture; the tests hand it to the simulator, and the driver
// module in this process finds the device there.
class DevsimProcessTest : public DriverModuleTest {
protected:
    DevsimProcessTest()
        : DriverModuleTest("devproc")
    {
    }

    static int listed(IUsbBulk* driver) { return listedDevices(driver); }
};

TEST_F(DevsimProcessTest, ServesTheDriverAndStopsCleanlyOnSigterm)
{
    DevsimProcess sim(socketPath);
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    {
        // The inner block closes the port before the simulator is stopped.
        DevicePort port;
        ASSERT_TRUE(port.ok());
        EXPECT_EQ(listed(port.driver()), 1);
        ASSERT_TRUE(port.send(hostMessage(0x30, { 0x00, 0x70, 0x02 })));
        EXPECT_TRUE(port.waitFor([](const Bytes& m) { return isDeviceMessage(m, 0x00, 0x70); }));
    }
    EXPECT_TRUE(sim.stop(error)) << error;
    EXPECT_NE(::access(socketPath.c_str(), F_OK), 0);
}

TEST_F(DevsimProcessTest, StartsFromASavedImageAndDumpsIt)
{
    const std::string image = std::string(std::getenv("QB318_DEVSIM_TESTDATA")) + "/demo-image.hex";
    DevsimProcess sim(socketPath, { "--image", image, "--rate", "96000" });
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    // The image holds 90 for this level, so the answer shows that --image took effect.
    const auto value = sim.control("get ChSendMixBus1Level 2", error);
    ASSERT_TRUE(value.has_value()) << error;
    EXPECT_EQ(value->at(0), "90");
    // The memory follows the rate the device runs at.
    EXPECT_EQ(sim.control("get SysFsCode 0", error)->at(0), "3");
    const auto hex = sim.control("dump hex", error);
    ASSERT_TRUE(hex.has_value()) << error;
    std::string text;
    // The reply comes as single lines; joined again with line ends they form a text that --image
    // could read.
    for (const std::string& line : *hex)
        text += line + "\n";
    const auto dumped = devsim::parseHexImage(text, error);
    ASSERT_TRUE(dumped.has_value()) << error;
    EXPECT_EQ((*dumped)[0], 1); // ChPairOnf of channel 0
    const auto listing = sim.control("dump list", error);
    ASSERT_TRUE(listing.has_value());
    EXPECT_NE(std::find(listing->begin(), listing->end(), " 50 FxRevType[0] = 1"), listing->end());
    EXPECT_TRUE(sim.stop(error)) << error;
}

TEST_F(DevsimProcessTest, UnplugAndReplugReachTheDriverOfAnotherProcess)
{
    DevsimProcess sim(socketPath, { "--unplugged" });
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    // The driver object is given back through Release, so the pointer carries its own deleter
    // instead of delete.
    auto driver
        = std::unique_ptr<IUsbBulk, void (*)(IUsbBulk*)>(createDriver(), [](IUsbBulk* d) { d->Release(); });
    ASSERT_TRUE(driver);
    // The simulator runs and accepts control commands but counts as unplugged, so the driver lists
    // none.
    EXPECT_EQ(listed(driver.get()), 0);
    ASSERT_TRUE(sim.control("replug", error)) << error;
    // The change travels from another process, so the list is polled until it shows the wanted
    // count.
    const auto waitListed = [&](int n) { return waitUntil([&] { return listed(driver.get()) == n; }); };
    EXPECT_TRUE(waitListed(1));
    ASSERT_TRUE(sim.control("unplug", error)) << error;
    EXPECT_TRUE(waitListed(0));
    ASSERT_TRUE(sim.control("replug", error)) << error;
    EXPECT_TRUE(waitListed(1));
    driver.reset();
    EXPECT_TRUE(sim.stop(error)) << error;
}

TEST_F(DevsimProcessTest, KilledDeviceFailsCallsAndANewOneTakesOverItsSocket)
{
    ChildProcess crashed;
    std::string error, line;
    // Started as a plain child so that the test can kill it with SIGKILL, which leaves no chance
    // to remove the socket file.
    ASSERT_TRUE(crashed.start(std::getenv("QB318_DEVSIM"), { "--socket", socketPath }, {}, error)) << error;
    ASSERT_TRUE(crashed.waitForLine("ready", line, 10000));
    DevicePort port;
    ASSERT_TRUE(port.ok());
    // The low 7 bits of a wait status hold the signal that ended the process, here 9 for SIGKILL.
    EXPECT_EQ(crashed.stop(SIGKILL, 10000) & 0x7F, SIGKILL);
    // Gone without a word: the driver notices by itself and nothing waits on the dead device.
    EXPECT_TRUE(waitUntil([&] { return listed(port.driver()) == 0; }));
    // Polled because a send may still be accepted before the port notices the loss.
    EXPECT_TRUE(waitUntil([&] { return !port.send(hostMessage(0x30, { 0x00, 0x70, 0x02 })); }));
    EXPECT_FALSE(port.reopen());
    // The socket file left behind is taken over by the next simulator.
    DevsimProcess next(socketPath);
    ASSERT_TRUE(next.start(error)) << error;
    EXPECT_TRUE(waitUntil([&] { return listed(port.driver()) == 1; }));
    ASSERT_TRUE(port.reopen());
    ASSERT_TRUE(port.send(hostMessage(0x30, { 0x00, 0x70, 0x02 })));
    EXPECT_TRUE(port.waitFor([](const Bytes& m) { return isDeviceMessage(m, 0x00, 0x70); }));
    EXPECT_TRUE(next.stop(error)) << error;
}

TEST_F(DevsimProcessTest, DeviceThatStopsAnsweringIsDroppedAndComesBackWhenItAnswers)
{
    ChildProcess sim;
    sim.useOwnProcessGroup();
    std::string error, line;
    ASSERT_TRUE(sim.start(std::getenv("QB318_DEVSIM"), { "--socket", socketPath }, {}, error)) << error;
    ASSERT_TRUE(sim.waitForLine("ready", line, 10000));
    auto driver
        = std::unique_ptr<IUsbBulk, void (*)(IUsbBulk*)>(createDriver(), [](IUsbBulk* d) { d->Release(); });
    ASSERT_TRUE(driver);
    EXPECT_EQ(listed(driver.get()), 1);
    ::kill(sim.pid(), SIGSTOP); // alive, connected, silent
    // A stopped process keeps its connection open, so no hang-up tells the driver; it has to go by
    // the silence, and the wait is given 15 seconds.
    EXPECT_TRUE(waitUntil([&] { return listed(driver.get()) == 0; }, 15000));
    ::kill(sim.pid(), SIGCONT);
    EXPECT_TRUE(waitUntil([&] { return listed(driver.get()) == 1; }, 15000));
    driver.reset();
    // After the pause SIGTERM must still lead to an ordinary exit with 0, not to death by the
    // signal.
    const int status = sim.stop(SIGTERM, 10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DevsimProcessTest, SecondSimulatorOnTheSameSocketRefusesAndLeavesTheFirstAlone)
{
    DevsimProcess first(socketPath);
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    ChildProcess second;
    ASSERT_TRUE(second.start(std::getenv("QB318_DEVSIM"), { "--socket", socketPath }, {}, error)) << error;
    // start succeeds because the program did launch; the refusal shows as exit status 1, which
    // main returns when the simulator cannot start, whereas 2 would mean a bad option.
    const int status = second.waitExit(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    // Both sockets of the first simulator are tried, control here and device through the port.
    EXPECT_TRUE(first.control("info", error).has_value()) << error;
    DevicePort port;
    EXPECT_TRUE(port.ok());
    EXPECT_TRUE(first.stop(error)) << error;
}

TEST_F(DevsimProcessTest, SigintStopsItAsWell)
{
    ChildProcess sim;
    std::string error, line;
    ASSERT_TRUE(sim.start(std::getenv("QB318_DEVSIM"), { "--socket", socketPath }, {}, error)) << error;
    ASSERT_TRUE(sim.waitForLine("ready", line, 10000));
    const int status = sim.stop(SIGINT, 10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(::access(socketPath.c_str(), F_OK), 0);
    // The control socket takes its default name, the device path plus ".ctl", and must be gone as
    // well.
    EXPECT_NE(::access((socketPath + ".ctl").c_str(), F_OK), 0);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* mentions; // in the output or empty
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DevsimUsage : public ::testing::TestWithParam<UsageCase> { };

TEST_P(DevsimUsage, ExitsWithItsCodeAndSaysWhy)
{
    const UsageCase& c = GetParam();
    ChildProcess sim;
    std::string error, line, all;
    // Both variables are set to nothing, so that the environment supplies no default socket path
    // and NoSocketAnywhere gets as far as that error.
    ASSERT_TRUE(sim.start(
        std::getenv("QB318_DEVSIM"), c.args, { "QB318_DEVICE_SOCKET=", "XDG_RUNTIME_DIR=" }, error));
    // The output is read to its end before waiting for the exit; otherwise a child filling the
    // pipe could block and not exit.
    while (sim.readLine(line, 10000))
        all += line + "\n";
    const int status = sim.waitExit(10000);
    // WEXITSTATUS has a meaning only for a process that exited by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_NE(all.find(c.mentions), std::string::npos) << all;
}

// BadRate is refused while options are parsed, before its socket path is used. The listing row
// gives no socket at all, as --print-image returns before that check.
INSTANTIATE_TEST_SUITE_P(CommandLine, DevsimUsage,
    ::testing::Values(UsageCase { "HelpNamesTheControls", { "--help" }, 0, "unplug | replug" },
        UsageCase { "HelpNamesTheImage", { "--help" }, 0, "--image FILE" },
        UsageCase { "PrintsTheDefaultListing", { "--print-image", "list" }, 0, " 51 FxRevTime[0] = 23" },
        UsageCase { "NoSocketAnywhere", {}, 2, "" },
        UsageCase { "BadRate", { "--socket", "/nonexistent/x.sock", "--rate", "fast" }, 2, "" },
        UsageCase { "MissingImage", { "--image", "/nonexistent/image.hex" }, 2, "" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
