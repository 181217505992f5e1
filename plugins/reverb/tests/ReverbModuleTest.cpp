// The three reverb modules as a host sees them: each build's own classes, a new instance on
// its build's initial preset, the build's reverb type reaching the device before any
// parameter, and each module indexed by a general host's scanner.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/vst3/PluginDescription.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "reverb/ReverbModule.h"
#include "reverb/ReverbParameters.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/PluginModule.h"
#include "testhost/FactoryListing.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/GeneralHostScan.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;
using qb::test::FakeMemApi;

struct ReverbModuleRow {
    const char* module;
    uint32_t code; // four-character code, big-endian bytes
    const char* name;
    const char* processorId;
    const char* controllerId;
    int32 type; // written to device address 50
    int32 initialProgram;
};

const ReverbModuleRow kReverbModules[] = {
    { "QB318-LUM-Q_HALL", 0x36347668, "LUM-Q Hall", "CDB15F26AE7446E39D0816968F191787",
        "DCF2693FFDD04BC2AC2D667FD5A84FCB", 0, 0 },
    { "QB318-LUM-Q_ROOM", 0x36347672, "LUM-Q Room", "AC8BC6250A2C43089948D2F488DF3FFE",
        "AB1A326E44B84E2DB5C293AE882945FD", 1, 2 },
    { "QB318-LUM-Q_PLATE", 0x36347670, "LUM-Q Plate", "DD539317ED6D49F199CA1A8ACEE4E659",
        "BA9D174E922C44E2BDE6E2929052C2D1", 2, 4 },
};

std::string bundle(const std::string& name)
{
    return std::string(QB_REVERB_VST3_DIR) + "/" + name + ".vst3";
}

std::unique_ptr<VstModule> load(const std::string& name)
{
    std::string error;
    auto m = VstModule::load(bundle(name), error);
    EXPECT_TRUE(m) << error;
    return m;
}

// An initialized and connected instance of the module's component and controller.
std::unique_ptr<PlugInstance> start(VstModule& m, DeviceLinkHost& host)
{
    std::string error;
    TUID cid;
    EXPECT_TRUE(findComponentClass(m.factory(), cid));
    auto plug = PlugInstance::create(m.factory(), cid, error);
    EXPECT_TRUE(plug) << error;
    if (!plug)
        return nullptr;
    EXPECT_TRUE(plug->initialize(host.context(), error)) << error;
    EXPECT_TRUE(plug->connect(error)) << error;
    plug->setComponentHandler(&host.handler());
    return plug;
}

class ReverbModules : public testing::TestWithParam<ReverbModuleRow> { };

// What the framework asks of the module's description, in process: the code ('64vh', '64vr',
// '64vp'), no meters, stereo only and no event input.
TEST_P(ReverbModules, DescriptionGivesTheBuildsCodeAndLayout)
{
    const ReverbModuleRow& row = GetParam();
    qb::reverb::setModuleType(qb::reverb::ReverbType(row.type));
    EXPECT_EQ(uint32_t(getPluginUniqueId()), row.code);
    EXPECT_STREQ(getPluginName(), row.name);
    EXPECT_EQ(getPluginMeterCount(), 0);
    EXPECT_EQ(getPluginIsStereo(), 1);
    EXPECT_FALSE(getPluginAcceptsMidi());
    qb::reverb::setModuleType(qb::reverb::ReverbType::kHall);
}

TEST_P(ReverbModules, FactoryNamesTheBuildsOwnClasses)
{
    const ReverbModuleRow& row = GetParam();
    auto m = load(row.module);
    ASSERT_TRUE(m);
    const FactoryListing listing = listFactory(m->factory());
    EXPECT_EQ(fieldText(listing.info.vendor, sizeof listing.info.vendor), "Kolvarden Media Technologies");
    EXPECT_EQ(
        effectClassesMismatch(listing, { row.processorId, row.controllerId, row.name, "Fx|Reverb", "1.0.0" }),
        "");
}

// Without a device the values are the storage's own: the build's initial preset.
TEST_P(ReverbModules, ANewInstanceStartsOnTheBuildsPreset)
{
    const ReverbModuleRow& row = GetParam();
    auto m = load(row.module);
    ASSERT_TRUE(m);
    DeviceLinkHost host;
    host.service().setServerFactory([]() -> IQBMemAPI* { return nullptr; });
    auto plug = start(*m, host);
    ASSERT_TRUE(plug);
    IEditController* controller = plug->controller();
    ASSERT_EQ(controller->getParameterCount(), qb::reverb::kReverbParameterCount);
    const ProgramDescriptor& preset = qb::reverb::reverbProgramDescriptors()[size_t(row.initialProgram)];
    for (int32 i = 0; i < qb::reverb::kReverbParameterCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(ParamID(i)),
            controller->plainParamToNormalized(ParamID(i), preset.values[i]));
    }
    // The presets differ where it matters: the room and plate presets are not the hall's.
    if (row.initialProgram != 0) {
        const ProgramDescriptor& hall = qb::reverb::reverbProgramDescriptors()[0];
        EXPECT_FALSE(
            std::equal(preset.values, preset.values + qb::reverb::kReverbParameterCount, hall.values));
    }
    plug->shutdown();
}

// The device must run the build's program before it gets any of the program's values.
TEST_P(ReverbModules, AttachingWritesTheTypeBeforeAnyParameter)
{
    const ReverbModuleRow& row = GetParam();
    auto m = load(row.module);
    ASSERT_TRUE(m);
    DeviceLinkHost host;
    auto plug = start(*m, host);
    ASSERT_TRUE(plug);
    FakeMemApi* device = host.server(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(plug->controller()->setParamNormalized(qb::reverb::kParamMix, 0.5), kResultOk);
    const std::vector<std::string> writes = device->journalOf("setValue");
    const std::string type = "setValue 50 0 " + std::to_string(row.type) + " send";
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), type);
    const auto firstParameter = std::find_if(writes.begin(), writes.end(),
        [](const std::string& line) { return line.rfind("setValue 50 ", 0) != 0; });
    ASSERT_NE(firstParameter, writes.end()) << "the edit reaches the device";
    EXPECT_EQ(*firstParameter, "setValue 60 0 64 send");
    EXPECT_EQ(std::find_if(firstParameter, writes.end(),
                  [](const std::string& line) { return line.rfind("setValue 50 ", 0) == 0; }),
        writes.end());
    EXPECT_EQ(device->storedValue(50, 0), row.type);
    plug->shutdown();
}

INSTANTIATE_TEST_SUITE_P(ReverbModuleTest, ReverbModules, testing::ValuesIn(kReverbModules),
    [](const testing::TestParamInfo<ReverbModuleRow>& info) {
        return std::string(info.param.module).substr(12);
    });

TEST(ReverbModuleTest, AGeneralHostsScannerIndexesEveryModule)
{
    std::vector<std::string> bundles;
    for (const ReverbModuleRow& row : kReverbModules)
        bundles.push_back(bundle(row.module));
    qb::test::expectIndexedByGeneralHost(
        bundles, "Kolvarden Media Technologies", 2, qb::test::sanitizerPreloadEnv(QB_REVERB_PRELOAD));
}

} // namespace
