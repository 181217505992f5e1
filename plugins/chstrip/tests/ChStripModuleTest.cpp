// The two channel-strip modules as a host meets them: bundles loaded by the test host (class
// records, buses, meters, the effect type, the state chunk) through the host extension's
// service and a fake memory server, and indexed by a general host's scanner.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "extension/IOrvanePlugin.h"
#include "gui/testsupport/GoldenImage.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/base/String.h"
#include "sdk/draw/Image.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "testhost/ComponentFacts.h"
#include "testhost/FactoryListing.h"
#include "testhost/MemoryStream.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/GeneralHostScan.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;
using qb::test::DeviceLinkHostOptions;

constexpr ParamID kMeterIds = 0x10000000;
constexpr int32 kParameters = 22;

struct Build {
    const char* bundle;
    const char* name;
    const char* componentId;
    const char* controllerId;
    std::vector<std::string> buses; // inputs, then outputs: name/channels
    int32 meters;
    int32 effectType;
};

const Build kBuilds[] = {
    { "QB318-ChStrip_s", "Blending Ch Strip [s]", "CC07E3A2F7C34155A2295F3913BE54CA",
        "DCEBD816F33A414F99E4595339E99632", { "Stereo In/2", "Stereo Out/2" }, 3, 1 },
    { "QB318-ChStrip_m", "Blending Ch Strip [m]", "AB16450A701946C7B106FFEDFEB29FB1",
        "DCD609B55596429F9B38ED760C7F5FD0", { "Mono In/1", "Mono Out/1" }, 2, 0 },
};

void PrintTo(const Build& build, std::ostream* os)
{
    *os << build.bundle;
}

std::string buildName(const testing::TestParamInfo<Build>& info)
{
    return std::string(info.param.bundle).back() == 's' ? "Stereo" : "Mono";
}

std::string bundlePath(const std::string& name)
{
    return std::string(QB_CHSTRIP_VST3_DIR) + "/" + name + ".vst3";
}

std::vector<std::string> busesOf(IComponent* component)
{
    std::vector<std::string> out = busNames(component, kAudio, kInput);
    for (std::string& name : busNames(component, kAudio, kOutput))
        out.push_back(std::move(name));
    return out;
}

// A module's component and controller, started as a host with the extension starts them. The
// morph-data folder is an empty one of the test's own.
class ChStripModuleTest : public testing::TestWithParam<Build> {
protected:
    void SetUp() override
    {
        std::string error;
        module_ = VstModule::load(bundlePath(GetParam().bundle), error);
        ASSERT_TRUE(module_) << error;
    }
    void TearDown() override
    {
        if (plug_)
            plug_->shutdown();
        plug_.reset();
        host_.reset();
    }
    PlugInstance* start()
    {
        host_.emplace();
        TUID cid;
        EXPECT_TRUE(findComponentClass(module_->factory(), cid));
        std::string error;
        plug_ = PlugInstance::create(module_->factory(), cid, error);
        EXPECT_TRUE(plug_) << error;
        if (!plug_)
            return nullptr;
        EXPECT_TRUE(plug_->initialize(host_->context(), error)) << error;
        EXPECT_TRUE(plug_->connect(error)) << error;
        return plug_.get();
    }

    qb::test::TempDir documents_ { "chst-module-docs" };
    qb::test::ScopedEnv env_ { "QB318_COMMON_DOCUMENTS", documents_.path() };
    std::unique_ptr<VstModule> module_;
    std::optional<DeviceLinkHost> host_;
    std::unique_ptr<PlugInstance> plug_;
};

TEST_P(ChStripModuleTest, ListsItsClassesUnderItsIds)
{
    const Build& b = GetParam();
    const FactoryListing factory = listFactory(module_->factory());
    EXPECT_EQ(fieldText(factory.info.vendor, sizeof factory.info.vendor), "Kolvarden Media Technologies");
    const std::vector<ClassListing>& listed = factory.classes;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(idText(listed[0].info.cid), b.componentId);
    EXPECT_EQ(fieldText(listed[0].info.name, sizeof listed[0].info.name), b.name);
    EXPECT_EQ(fieldText(listed[0].info2.subCategories, sizeof listed[0].info2.subCategories), "Fx|Dynamics");
    EXPECT_EQ(fieldText(listed[0].info2.version, sizeof listed[0].info2.version), "1.0.0");
    EXPECT_EQ(idText(listed[1].info.cid), b.controllerId);
    EXPECT_EQ(
        fieldText(listed[1].info.name, sizeof listed[1].info.name), std::string(b.name) + " Controller");
}

TEST_P(ChStripModuleTest, StartsWithItsBusesMetersAndEffectType)
{
    const Build& b = GetParam();
    PlugInstance* plug = start();
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(busesOf(plug->component()), b.buses);
    EXPECT_EQ(plug->component()->getBusCount(kEvent, kInput), 0);

    // The controller shows the parameters and, behind them, one read-only meter each.
    int32 parameters = 0;
    std::vector<ParamID> meters;
    for (int32 i = 0; i < plug->controller()->getParameterCount(); ++i) {
        ParameterInfo info {};
        ASSERT_EQ(plug->controller()->getParameterInfo(i, info), kResultOk);
        if (info.id >= kMeterIds) {
            meters.push_back(info.id);
            EXPECT_NE(info.flags & ParameterInfo::kIsReadOnly, 0) << info.id;
        } else {
            ++parameters;
        }
    }
    EXPECT_EQ(parameters, kParameters);
    std::vector<ParamID> expected;
    for (int32 i = 0; i < b.meters; ++i)
        expected.push_back(kMeterIds + ParamID(i));
    EXPECT_EQ(meters, expected);

    IOrvanePlugin* linked = nullptr;
    ASSERT_EQ(
        plug->component()->queryInterface(IOrvanePlugin::iid, reinterpret_cast<void**>(&linked)), kResultOk);
    EXPECT_EQ(linked->getEffectTypeId(), b.effectType);
    EXPECT_EQ(linked->isHardwareEffect(), 1);
    linked->release();
    EXPECT_EQ(host_->service().outstanding(), 1) << "one memory server for the strip";
}

TEST_P(ChStripModuleTest, FreshStateIs812BytesAndComesBackByteForByte)
{
    PlugInstance* plug = start();
    ASSERT_NE(plug, nullptr);
    const std::vector<uint8> first = componentState(plug->component());
    ASSERT_EQ(first.size(), 812u);
    EXPECT_EQ(std::string(first.begin() + 92, first.begin() + 96), "CHST");
    auto stream = make<MemoryStream>(first);
    ASSERT_EQ(plug->component()->setState(stream.get()), kResultOk);
    EXPECT_EQ(componentState(plug->component()), first) << "getState, setState, getState";
}

TEST_P(ChStripModuleTest, NeedsNoLibraryOfTheProject)
{
    // A bundle loads from wherever a user copies it: no search path, no shared library of ours
    // (the memory server's texts are freed through the process's allocator, found at run time).
    int status = -1;
    const std::string dynamic = qb::test::runProgram({ "readelf", "-d", module_->libraryPath() }, status);
    ASSERT_EQ(status, 0) << dynamic;
    EXPECT_NE(dynamic.find("NEEDED"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libqb"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
}

// Why a general host cannot open the editor: besides listing the effect as "Private" (below),
// it has no extension service, and the component does not start without one; the controller
// does, but a host drops the pair.
TEST_P(ChStripModuleTest, AHostWithoutTheExtensionCannotStartTheEffect)
{
    DeviceLinkHostOptions options;
    options.withService = false;
    host_.emplace(options);
    TUID cid;
    ASSERT_TRUE(findComponentClass(module_->factory(), cid));
    std::string error;
    plug_ = PlugInstance::create(module_->factory(), cid, error);
    ASSERT_TRUE(plug_) << error;
    EXPECT_FALSE(plug_->initialize(host_->context(), error));
    EXPECT_EQ(error, "initialize answered 1 (component), 0 (controller)");
}

INSTANTIATE_TEST_SUITE_P(Builds, ChStripModuleTest, testing::ValuesIn(kBuilds), buildName);

// The test host's editor command opens each build's editor in a window of the editor's size,
// the effect linked to the memory server registered in the test's registry (no device: the
// server holds the device's defaults, so the window shows them), and saves what the server
// shows of it: the build's picture.
class ChStripEditorShotTest : public testing::TestWithParam<Build> { };

TEST_P(ChStripEditorShotTest, TheTestHostSavesTheEditorAsThePicture)
{
    std::string error;
    ASSERT_TRUE(qb::test::registerModule(QB318_MEMAPI_MODULE, error)) << error;
    qb::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    qb::test::TempDir dir("chst-editor-shot");
    const std::string png = dir.file("editor.png");
    int status = -1;
    const std::string out
        = qb::test::runProgram({ "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor",
                                   bundlePath(GetParam().bundle), "--png", png, "--memory-server" },
            status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resizeView 560x315\n"), std::string::npos) << out;
    const qb::draw::Image shot = qb::test::readPng(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 560);
    EXPECT_EQ(shot.height(), 315);
    const std::string build = std::string(GetParam().bundle).back() == 's' ? "stereo" : "mono";
    const std::string golden = std::string(QB_CHSTRIP_TESTDATA) + "/editor-" + build + ".png";
    const qb::test::GoldenTolerance tolerance;
    const double mismatch = qb::test::mismatchShare(shot, qb::test::readPng(golden), tolerance.channel);
    const std::string kept = "chstrip-editor-" + build + "-actual.png";
    EXPECT_LE(mismatch, tolerance.share)
        << "the window is kept in " << (shot.writePng(kept), kept) << ", the golden is " << golden;
}

INSTANTIATE_TEST_SUITE_P(Builds, ChStripEditorShotTest, testing::ValuesIn(kBuilds), buildName);

// The scanner of a general host loads each bundle from a user's plug-in folder and indexes its
// two classes; the effect stays off its list (it is used through the host extension).
class ChStripScanTest : public testing::TestWithParam<Build> { };

TEST_P(ChStripScanTest, AGeneralHostsScannerIndexesTheModule)
{
    for (const qb::test::GeneralHostScan& scan :
        qb::test::expectIndexedByGeneralHost({ bundlePath(GetParam().bundle) },
            "Kolvarden Media Technologies", 2, qb::test::sanitizerPreloadEnv(QB_CHSTRIP_PRELOAD)))
        EXPECT_NE(scan.output.find("Skipping non-effect class: Private"), std::string::npos) << scan.output;
}

INSTANTIATE_TEST_SUITE_P(Builds, ChStripScanTest, testing::ValuesIn(kBuilds), buildName);

} // namespace
