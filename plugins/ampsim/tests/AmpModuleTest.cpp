// The four amp modules as a host sees them: distinct plug-ins with their own class ids,
// stereo buses and no event input, device-linked through the test host's extension service
// and fake memory server, with a state that survives a save and a restore and an editor the
// test host's editor command shows; and each indexed by a general host's scanner.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ampsim/AmpModule.h"
#include "ampsim/AmpParameters.h"
#include "extension/IOrvanePlugin.h"
#include "framework/vst3/PluginDescription.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/base/String.h"
#include "sdk/draw/Image.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/PluginModule.h"
#include "testhost/ComponentFacts.h"
#include "testhost/FactoryListing.h"
#include "testhost/MemoryStream.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/GeneralHostScan.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;

struct AmpModuleRow {
    const char* module;
    qb::ampsim::AmpModel model;
    uint32_t code; // four-character code, big-endian bytes
    const char* name;
    const char* processorId;
    const char* controllerId;
    int32 effectType;
    int32 parameters; // before the meters
};

const AmpModuleRow kAmpModules[] = {
    { "QB318-TK_Heritage_CLEAN", qb::ampsim::AmpModel::kClean, 0x64673031, "TK Heritage - CLEAN",
        "BB0F2796AB9A48AE9EED903E0FFA8E6E", "AA896EA841754512A7F4F79421194D37", 5, 12 },
    { "QB318-TK_Heritage_CRUNCH", qb::ampsim::AmpModel::kCrunch, 0x64673032, "TK Heritage - CRUNCH",
        "EFBCB98C315B4E398214B4116918765A", "AAAA53A7FFCF465DA012EB226BE971BF", 6, 8 },
    { "QB318-TK_Heritage_LEAD", qb::ampsim::AmpModel::kLead, 0x64673033, "TK Heritage - LEAD",
        "FF67692794E74EA5A6DDDE0F88E30C22", "AAEBB18231E540108D40ABB587BB60F3", 7, 9 },
    { "QB318-TK_Heritage_DRIVE", qb::ampsim::AmpModel::kDrive, 0x64673034, "TK Heritage - DRIVE",
        "58AD88EFC71D4BCAB6CFAF4DF7B44833", "AA7B4B94F0A74D97B7AC7747BABB74EA", 8, 9 },
};

std::string bundle(const std::string& name)
{
    return std::string(QB_AMP_VST3_DIR) + "/" + name + ".vst3";
}

std::unique_ptr<VstModule> load(const std::string& name)
{
    std::string error;
    auto m = VstModule::load(bundle(name), error);
    EXPECT_TRUE(m) << error;
    return m;
}

class AmpModules : public testing::TestWithParam<AmpModuleRow> { };

// What the framework asks of the module's description, in process: the code ('dg01'..'dg04'),
// four meters, stereo and no event input.
TEST_P(AmpModules, DescriptionGivesTheModelsCodeAndLayout)
{
    const AmpModuleRow& row = GetParam();
    qb::ampsim::setModuleModel(row.model);
    EXPECT_EQ(uint32_t(getPluginUniqueId()), row.code);
    EXPECT_STREQ(getPluginName(), row.name);
    EXPECT_EQ(getPluginMeterCount(), 4);
    EXPECT_NE(getPluginIsStereo(), 0);
    EXPECT_FALSE(getPluginAcceptsMidi());
    EXPECT_EQ(qb::ampsim::ampClassIdText(row.model, false).size(), 36u);
    qb::ampsim::setModuleModel(qb::ampsim::AmpModel::kLead);
}

TEST_P(AmpModules, FactoryNamesTheModelsOwnClasses)
{
    const AmpModuleRow& row = GetParam();
    auto m = load(row.module);
    ASSERT_TRUE(m);
    const FactoryListing listing = listFactory(m->factory());
    EXPECT_EQ(fieldText(listing.info.vendor, sizeof listing.info.vendor), "Kolvarden Media Technologies");
    EXPECT_EQ(effectClassesMismatch(
                  listing, { row.processorId, row.controllerId, row.name, "Fx|Distortion", "1.0.0.0" }),
        "");
}

TEST_P(AmpModules, StereoWithoutEventInputAndItsStateRoundTrips)
{
    const AmpModuleRow& row = GetParam();
    auto m = load(row.module);
    ASSERT_TRUE(m);
    DeviceLinkHost host;
    std::string error;
    TUID cid;
    ASSERT_TRUE(findComponentClass(m->factory(), cid));
    auto plug = PlugInstance::create(m->factory(), cid, error);
    ASSERT_TRUE(plug) << error;
    ASSERT_TRUE(plug->initialize(host.context(), error)) << error;
    ASSERT_TRUE(plug->connect(error)) << error;

    IComponent* component = plug->component();
    EXPECT_EQ(busNames(component, kAudio, kInput), (std::vector<std::string> { "Stereo In/2" }));
    EXPECT_EQ(busNames(component, kAudio, kOutput), (std::vector<std::string> { "Stereo Out/2" }));
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    TUID controllerCid {};
    ASSERT_EQ(component->getControllerClassId(controllerCid), kResultOk);
    EXPECT_EQ(idText(controllerCid), row.controllerId) << "a component names its own module's controller";
    IOrvanePlugin* plugin = nullptr;
    ASSERT_EQ(component->queryInterface(IOrvanePlugin::iid, reinterpret_cast<void**>(&plugin)), kResultOk);
    EXPECT_EQ(plugin->getEffectTypeId(), row.effectType);
    plugin->release();

    // The framework's tag and one value per parameter, nothing of the meters.
    const std::vector<uint8> saved = componentState(component);
    ASSERT_EQ(saved.size(), size_t(4 + 4 * row.parameters));
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "0000");
    auto restore = make<MemoryStream>(saved);
    ASSERT_EQ(component->setState(restore.get()), kResultOk);
    EXPECT_EQ(componentState(component), saved);

    // BYPASS on (the last parameter, device address 87) is restored to the device and saved.
    std::vector<uint8> bypassed = saved;
    const size_t last = 4 + 4 * size_t(row.parameters - 1);
    const uint8 one[4] = { 0x3F, 0x80, 0x00, 0x00 }; // 1.0f, big-endian
    std::copy(one, one + 4, bypassed.begin() + std::ptrdiff_t(last));
    auto changed = make<MemoryStream>(bypassed);
    ASSERT_EQ(component->setState(changed.get()), kResultOk);
    ASSERT_NE(host.server(0), nullptr);
    EXPECT_EQ(host.server(0)->storedValue(87, 0), 1);
    EXPECT_EQ(componentState(component), bypassed);

    // A restore writes every parameter (here all at their top) to the address of the model's map.
    std::vector<uint8> top = saved;
    for (int32 i = 0; i < row.parameters; ++i)
        std::copy(one, one + 4, top.begin() + std::ptrdiff_t(4 + 4 * i));
    host.server(0)->takeJournal();
    auto raised = make<MemoryStream>(top);
    ASSERT_EQ(component->setState(raised.get()), kResultOk);
    std::set<std::string> written;
    for (const std::string& line : host.server(0)->journalOf("setValue "))
        written.insert(line.substr(0, line.find(' ', 9)));
    std::set<std::string> expected;
    for (int32 i = 0; i < row.parameters; ++i)
        expected.insert("setValue " + std::to_string(qb::ampsim::deviceAddressOf(row.model, i)));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(componentState(component), top);
    plug->shutdown();
}

// The test host's editor command opens the model's editor (the host offers the extension's
// service, without which the module does not start) and saves it at the editor's size.
TEST_P(AmpModules, TheTestHostSavesItsEditorAsAPng)
{
    const AmpModuleRow& row = GetParam();
    qb::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    qb::test::TempDir dir("amp-editor-png");
    const std::string png = dir.file("editor.png");
    int status = -1;
    const std::string out = qb::test::runProgram(
        { "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor", bundle(row.module), "--png", png },
        status);
    ASSERT_EQ(status, 0) << out;
    const int height = row.model == qb::ampsim::AmpModel::kClean ? 250 : 190;
    EXPECT_NE(out.find("resizeView 691x" + std::to_string(height) + "\n"), std::string::npos) << out;
    std::ifstream file(png, std::ios::binary);
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const qb::draw::Image shot = qb::draw::Image::decodePng(bytes);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 691);
    EXPECT_EQ(shot.height(), height);
    // The faceplate, not the black of a window nobody drew.
    EXPECT_NE(shot.pixel(100, height - 20) & 0xFFFFFFu, 0u);
}

INSTANTIATE_TEST_SUITE_P(AmpModuleTest, AmpModules, testing::ValuesIn(kAmpModules),
    [](const testing::TestParamInfo<AmpModuleRow>& info) {
        return std::string(info.param.module).substr(18);
    });

TEST(AmpModuleTest, AHostSeesFourDistinctPlugIns)
{
    std::vector<std::unique_ptr<VstModule>> modules;
    std::set<std::string> ids, names;
    for (const AmpModuleRow& row : kAmpModules) {
        modules.push_back(load(row.module));
        ASSERT_TRUE(modules.back());
        for (const ClassListing& c : listFactory(modules.back()->factory()).classes) {
            ids.insert(idText(c.info.cid));
            names.insert(fieldText(c.info.name, sizeof c.info.name));
        }
    }
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(names.size(), 8u);
}

TEST(AmpModuleTest, AGeneralHostsScannerIndexesEveryModule)
{
    std::vector<std::string> bundles;
    for (const AmpModuleRow& row : kAmpModules)
        bundles.push_back(bundle(row.module));
    qb::test::expectIndexedByGeneralHost(
        bundles, "Kolvarden Media Technologies", 2, qb::test::sanitizerPreloadEnv(QB_AMP_PRELOAD));
}

} // namespace
