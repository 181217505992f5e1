// The channel strip's device writes through the real memory server and USB driver modules
// (registered in the test's own registry) to the simulated device in a process of its own:
// a morph block sent by the storage comes back through the server's morphing table and is
// what the device holds; a loaded state leaves its values on the device.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "framework/OMemoryStream.h"
#include "memapi/model/ParamMemoryModel.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"
#include "support/ChStripFixtures.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

constexpr int kSlowMs = 15000; // several processes share a loaded machine

class ChStripServerEndToEnd : public DriverModuleTest {
protected:
    ChStripServerEndToEnd()
        : DriverModuleTest("chst-e2e")
    {
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverModuleTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(registerMemoryServer());
        device = std::make_unique<DevsimProcess>(socketPath);
        std::string error;
        ASSERT_TRUE(device->start(error)) << error;

        void* object = nullptr;
        ASSERT_EQ(
            CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object), S_OK);
        server = static_cast<IQBMemAPI*>(object);
        ASSERT_EQ(server->initialize(), S_OK);
        IModelService* model = nullptr;
        ASSERT_EQ(server->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
        EXPECT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs));
        model->Release();
        ASSERT_EQ(server->openDevice(), S_OK);
    }

    void TearDown() override
    {
        if (server) {
            server->closeDevice();
            EXPECT_EQ(server->Release(), 0u);
        }
        if (device) {
            std::string error;
            EXPECT_TRUE(device->stop(error)) << error;
        }
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    // Says what the device last held when it never comes to hold the value.
    testing::AssertionResult deviceHolds(const std::string& param, int channel, int32_t value, int index = 0)
    {
        std::optional<int32_t> last;
        std::string error;
        if (waitUntil(
                [&] { return (last = device->value(param, channel, index, &error)) == value; }, kSlowMs)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
            << param << " " << channel << "/" << index << " holds "
            << (last ? std::to_string(*last) : "nothing (" + error + ")") << ", not " << value;
    }

    std::unique_ptr<DevsimProcess> device;
    IQBMemAPI* server = nullptr;
};

MorphTable sentTable()
{
    MorphTable t = initialMorphTable();
    for (int s = 0; s < kMorphSlots; ++s) {
        t[std::size_t(s)][0] = int16_t(100 + 10 * s); // Attack
        t[std::size_t(s)][16] = int16_t(170 + s); // Total Gain
    }
    return t;
}

TEST_F(ChStripServerEndToEnd, SentMorphBlockComesBackThroughTheMorphingTable)
{
    // One strip takes the server as its host's (stereo link first); another is attached to
    // unit 2 of it, as the host extension attaches the effects it hosts.
    ChStripInstance hostStrip;
    hostStrip.storage().registerWith(server);
    ChStripInstance strip;
    strip.storage().attachDevice(server, 2, false);
    const auto block = makeMorphBlock(sentTable(), { '0', '0', '4', '2' });
    ASSERT_EQ(strip.storage().sendMorphBlock("Round Trip", block.data(), 512), kMorphBlockOk);

    uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(server->getMorphingTable(&blob, &size), S_OK);
    std::array<uint8_t, qb::mem::kImageSize> image {};
    qb::mem::ParamMemoryModel model(image);
    model.buildDefaultImage();
    const int read
        = qb::mem::SceneChunkReader::read(model, std::span(blob, size), qb::mem::kSectionMorphingTable);
    CoTaskMemFree(blob);
    ASSERT_GE(read, 0);

    const auto value = [&](uint16_t address, uint16_t channel, uint16_t index = 0) {
        int32_t v = -1;
        model.getValue(address, channel, index, v);
        return v;
    };
    const std::string name = "Round Trip";
    for (uint16_t i = 0; i <= name.size(); ++i) {
        EXPECT_EQ(value(65, 2, i), i < name.size() ? name[i] : 0) << i;
    }
    EXPECT_EQ(value(64, 2, 2), '4');
    EXPECT_EQ(value(64, 2, 3), '2');
    const MorphTable sent = sentTable();
    for (int s = 0; s < kMorphSlots; ++s) {
        for (int j = 0; j < kMorphColumns; ++j) {
            EXPECT_EQ(value(uint16_t(66 + j), uint16_t(18 + s)), sent[std::size_t(s)][std::size_t(j)])
                << s << "/" << j;
        }
    }
    // The storage reads the name and identifier back from the server.
    MorphName back;
    strip.storage().readMorphName(back);
    EXPECT_STREQ(back.data(), "Round Trip");

    // And the device holds the block too.
    EXPECT_TRUE(deviceHolds("MorphCompAttack", 2 * 9 + 8, 180));
    EXPECT_TRUE(deviceHolds("MorphEqPeqGain", 2 * 9 + 0, 170));
    EXPECT_TRUE(deviceHolds("MorphSystemName", 2, 'R', 0));
    EXPECT_TRUE(deviceHolds("FxStereoLinkOnf", 0, 1));
    strip.storage().attachDevice(nullptr, 0, false);
    hostStrip.storage().attachHostDevice(nullptr);
}

TEST_F(ChStripServerEndToEnd, LoadedStateEndsOnTheDevice)
{
    ChStripInstance source;
    source.setPlain(kMorph, 45); // first: the morph moves Mid F
    source.setPlain(kDrive, 140);
    source.setPlain(kMidF, 90);
    source.effect().setProgramName("Loaded");
    std::vector<uint8_t> state(1000);
    OMemoryStream out(state.data(), int32_t(state.size()), 0);
    source.effect().writeExtraState(&out);
    state.resize(std::size_t(out.tell()));

    ChStripInstance target;
    target.storage().attachDevice(server, 1, false);
    OMemoryStream in(state.data(), 0, int32_t(state.size()));
    target.effect().readExtraState(&in);

    EXPECT_TRUE(deviceHolds("FxCompDrive", 1, 140));
    EXPECT_TRUE(deviceHolds("FxEqMidFreq", 1, 90));
    EXPECT_TRUE(deviceHolds("FxMorphValue", 1, 45));
    EXPECT_TRUE(deviceHolds("MorphSystemName", 1, 'L', 0));
    target.storage().attachDevice(nullptr, 0, false);
}

} // namespace
} // namespace qb::test
