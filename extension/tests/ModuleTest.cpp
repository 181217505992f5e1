// The extension module as a host loads it: its exports and class records, the one central
// object, the service getter and device classes, initialize with each piece missing, the
// order of terminate, and the service the effects reach the device through. Against the real
// memory server and USB driver over the simulated device.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "extension/IPlugDevice.h"
#include "memapi/IQBMemAPI.h"
#include "sdk/base/FUID.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/ExtensionModule.h"
#include "testhost/FactoryListing.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::ExtensionFixture;
using qb::test::ExtensionSetup;

template <class I> IPtr<I> query(FUnknown* object)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(I::iid, &obj) != kResultOk)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// Two hex digits make one byte, so "4525" gives 0x45, 0x25. The loop tests both digits before
// reading them, so an odd last digit is dropped and an empty text gives an empty vector.
std::vector<uint8> bytesOf(const char* hex)
{
    std::vector<uint8> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(uint8(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// An id in COM memory layout (first three groups little-endian) in this build's layout, where
// the four words are big-endian: the same id, as its text shows.
std::vector<uint8> fromComLayout(const char* hex)
{
    std::vector<uint8> b = bytesOf(hex);
    // The first group is reversed whole and the next two are swapped as pairs: 45 25 DF FA becomes
    // FA DF 25 45, 4C 5D becomes 5D 4C and 2D 43 becomes 43 2D. The last eight bytes stay put. The
    // input must hold at least eight bytes.
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    std::swap(b[4], b[5]);
    std::swap(b[6], b[7]);
    return b;
}

// One expected factory entry. text and comBytes are the same id in two notations, so a changed id
// has to be changed in both.
struct ClassRow {
    const char* text;
    const char* comBytes;
    const char* category;
    const char* name;
    const char* version;
};

// The order counts: the factory's classes are compared by index, and the sharing test takes row 0
// as the central object, row 1 as the getter and row 2 as the device. The spaces at the end of the
// third name are part of the expected value.
const ClassRow kClassRows[] = {
    { "FADF25455D4C432D987BDA4C654DAC78", "4525DFFA4C5D2D43987BDA4C654DAC78", "Service",
        "Kolvarden QB318 Extension", "1.0.0.6" },
    { "32E8AB44CD5684DC645DFA251D58D21E", "44ABE83256CDDC84645DFA251D58D21E", "--------",
        "Orvane Studio Links", "" },
    { "648DCD54C5D8D332C478739DCB8F8E45", "54CD8D64D8C532D3C478739DCB8F8E45", "Private",
        "Audio Hardware Setup    ", "" },
};

TEST(ExtensionModule, FactoryPublishesTheThreeClassesInOrder)
{
    std::string error;
    auto module = ExtensionModule::load(ExtensionFixture::modulePath(), error);
    ASSERT_TRUE(module) << error;
    const FactoryListing listing = listFactory(module->factory());
    EXPECT_EQ(fieldText(listing.info.vendor, sizeof listing.info.vendor), "Orvane Corporation");
    EXPECT_EQ(fieldText(listing.info.url, sizeof listing.info.url), "");
    EXPECT_EQ(fieldText(listing.info.email, sizeof listing.info.email), "");
    EXPECT_EQ(listing.info.flags, 16);
    // A fatal check, because the loop below indexes listing.classes by row and would run past the
    // end of a shorter list.
    ASSERT_EQ(listing.classes.size(), std::size(kClassRows));
    for (size_t i = 0; i < std::size(kClassRows); ++i) {
        const ClassRow& row = kClassRows[i];
        const ClassListing& c = listing.classes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idText(c.info.cid), row.text);
        // Compares the sixteen raw bytes as well as the text, so the id is also checked in the
        // byte order a host compares.
        EXPECT_EQ(std::vector<uint8>(c.info.cid, c.info.cid + 16), fromComLayout(row.comBytes));
        EXPECT_EQ(fieldText(c.info.category, sizeof c.info.category), row.category);
        EXPECT_EQ(fieldText(c.info.name, sizeof c.info.name), row.name);
        EXPECT_EQ(c.info.cardinality, 1);
        EXPECT_EQ(fieldText(c.info2.version, sizeof c.info2.version), row.version);
        EXPECT_EQ(fieldText(c.info2.vendor, sizeof c.info2.vendor), "");
        EXPECT_EQ(c.info2.classFlags, 0u);
    }
}

TEST(ExtensionModule, ExportsItsEntryPointsAndNeedsNoLibraryOfTheProject)
{
    int status = -1;
    const std::string dynamic
        = qb::test::runProgram({ "readelf", "-d", ExtensionFixture::modulePath() }, status);
    ASSERT_EQ(status, 0) << dynamic;
    // Searches the whole dynamic section, so a project library among the needed ones shows up
    // here. The two checks after it rule out a search path built into the module.
    EXPECT_EQ(dynamic.find("libqb"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
    const std::string symbols
        = qb::test::runProgram({ "nm", "-D", "--defined-only", ExtensionFixture::modulePath() }, status);
    ASSERT_EQ(status, 0) << symbols;
    std::vector<std::string> exported;
    // nm prints an address, a type letter and a name. For "0000 T InitDll" the match is at 4, the
    // name starts at 7 and the newline is at 14, so the length is 14 - 4 - 3 = 7. Only global code
    // symbols carry the letter T; weak and data symbols are not compared.
    for (size_t at = 0; (at = symbols.find(" T ", at)) != std::string::npos; at += 3)
        exported.push_back(symbols.substr(at + 3, symbols.find('\n', at) - at - 3));
    // nm sorts by name unless told otherwise, so the expected list has to stay in alphabetical
    // order.
    EXPECT_EQ(
        exported, (std::vector<std::string> { "ExitDll", "GetPluginFactory", "InitDll", "QBRes_Find" }));
}

TEST(ExtensionModule, TheCentralObjectIsSharedGettersAndDevicesAreNew)
{
    std::string error;
    auto module = ExtensionModule::load(ExtensionFixture::modulePath(), error);
    ASSERT_TRUE(module) << error;
    IPluginFactory* factory = module->factory();

    // A second GetPluginFactory hands out the same factory with one more reference.
    using FactoryProc = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryProc>(dlsym(module->handle(), "GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, factory);
    // Three references: the loaded module's, the one from the second GetPluginFactory and the one
    // added here. The last two are given back at once, so the module's own is left.
    EXPECT_EQ(factory->addRef(), 3u);
    factory->release();
    again->release();

    // Class and interface ids go to the factory as raw bytes behind a string pointer type, not as
    // text. The result carries a reference the caller must release, and may be cast only to the
    // interface asked for. A failed creation gives null.
    auto create = [&](const char* text, const TUID iid) -> FUnknown* {
        FUID cid;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this
        // lambda has to return a pointer.
        EXPECT_TRUE(cid.fromString(text));
        void* obj = nullptr;
        return factory->createInstance(
                   reinterpret_cast<FIDString>(cid.bytes()), reinterpret_cast<FIDString>(iid), &obj)
                == kResultOk
            ? static_cast<FUnknown*>(obj)
            : nullptr;
    };
    // Both calls give the same object but each adds a reference, so it takes two releases to
    // destroy it. The end of the test depends on that count.
    FUnknown* central1 = create(kClassRows[0].text, IPluginBase::iid);
    FUnknown* central2 = create(kClassRows[0].text, IPluginBase::iid);
    ASSERT_TRUE(central1 && central2);
    EXPECT_EQ(central1, central2) << "one central object per process";

    FUnknown* getter1 = create(kClassRows[1].text, IOrvaneServiceGetter::iid);
    FUnknown* getter2 = create(kClassRows[1].text, IOrvaneServiceGetter::iid);
    ASSERT_TRUE(getter1 && getter2);
    EXPECT_NE(getter1, getter2);
    auto* getter = static_cast<IOrvaneServiceGetter*>(getter1);
    EXPECT_NE(getter->getService(), nullptr) << "the central object's service";
    EXPECT_FALSE(query<IOrvaneService>(getter1)) << "only getService leads to the service";

    FUnknown* device1 = create(kClassRows[2].text, IPlugDevice::iid);
    FUnknown* device2 = create(kClassRows[2].text, IPlugDevice::iid);
    ASSERT_TRUE(device1 && device2);
    EXPECT_NE(device1, device2);
    auto* device = static_cast<IPlugDevice*>(device1);
    EXPECT_STREQ(device->getDeviceType(), "Hardware");
    EXPECT_EQ(device->canHandle("anything"), kResultFalse);
    EXPECT_EQ(device->isDeviceBusy(), kResultOk);
    EXPECT_EQ(device->openSetupWindow(), kResultOk);
    EXPECT_EQ(device->isDeviceEnabled(0), 1);
    device1->release();
    device2->release();

    // The getter outlives the central object on purpose. It answers with the service after the
    // first release and with null after the second, which shows that it keeps no reference of its
    // own.
    central1->release();
    EXPECT_NE(getter->getService(), nullptr) << "one holder is left";
    central2->release();
    EXPECT_EQ(getter->getService(), nullptr) << "destroyed with the last release";
    // The earlier device2 was released above; the variable now takes a fresh instance, made while
    // no central object exists, and that one is released below.
    EXPECT_EQ(
        static_cast<IPlugDevice*>(device2 = create(kClassRows[2].text, IPlugDevice::iid))->openSetupWindow(),
        kResultOk)
        << "without a central object the request does nothing";
    device2->release();
    getter1->release();
    getter2->release();
}

// ---- initialize and terminate with the real servers ---------------------------------------

struct InitializeRow {
    const char* name;
    ExtensionSetup setup;
    const char* host;
    const char* version;
    // Kept apart from idleRegistered because initialize can fail after it has registered with the
    // host, as the row without a memory server expects.
    bool initialized;
    bool idleRegistered; // the host registrations were made
};

class InitializeTest : public testing::TestWithParam<InitializeRow> { };

// Name and version are set before startServices, since two rows expect initialize to refuse on
// them. stopServices must succeed after a failed start too, and leave no idle handler behind.
TEST_P(InitializeTest, AnswersWithEachPieceMissing)
{
    const InitializeRow& row = GetParam();
    ExtensionFixture fixture(row.setup);
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    fixture.host().context().setHostName(row.host);
    fixture.host().context().setVersionText(row.version);
    EXPECT_EQ(fixture.host().startServices(error), row.initialized) << error;
    EXPECT_EQ(fixture.host().idle().handlerCount(), row.idleRegistered ? 1u : 0u);
    EXPECT_TRUE(fixture.host().stopServices());
    EXPECT_EQ(fixture.host().idle().handlerCount(), 0u) << "terminate undid the registrations";
}

// The arguments say what is present, not what is left out: without(false, true) has no USB driver
// but keeps the memory server.
ExtensionSetup without(bool usb, bool server)
{
    ExtensionSetup s;
    s.usbDriver = usb;
    s.memoryServer = server;
    return s;
}

// The rows also pin the order inside initialize: a missing USB driver or a refused host fails
// before the idle handler is registered, a missing memory server only after it.
const InitializeRow kInitializeRows[] = {
    { "Everything", {}, "Tavelo", "Version 7.0.3", true, true },
    { "NoUsbDriver", without(false, true), "Tavelo", "Version 7.0.3", false, false },
    { "NoMemoryServerKeepsRegistrations", without(true, false), "Tavelo", "Version 7.0.3", false, true },
    { "HostTooOld", {}, "Tavelo QS", "Version 6.5.0", false, false },
    { "UnknownHost", {}, "Other", "Version 9.0.0", false, false },
};
INSTANTIATE_TEST_SUITE_P(Rows, InitializeTest, testing::ValuesIn(kInitializeRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtensionLifecycle, WithoutASkinNoWindowOpens)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    // Has to come before startServices, so that the extension finds no skin service from the
    // start.
    fixture.host().context().removeService(ISkinService::iid);
    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    EXPECT_TRUE(fixture.host().actions().fire("Devices", "Audio Hardware Setup    ", false));
    // The idle rounds give a window opened late the chance to appear; without them the empty list
    // would prove little.
    fixture.host().pumpIdle(3);
    EXPECT_TRUE(fixture.host().skin().windows().empty());
    EXPECT_EQ(fixture.input(0)->lastPaneResult(), kResultFalse) << "no pane without the skin";
}

// Termination is refused once, so the host must ask a second time before the registrations are
// undone. The log is cleared just before the stop, which keeps lines from the start out of the
// comparison.
TEST(ExtensionLifecycle, TerminateRunsInOrderAndARefusalIsAskedAgain)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    EXPECT_EQ(fixture.host().devices().deviceNames(),
        (std::vector<std::string> { "VST Mixer", "Audio Hardware Setup    " }));
    fixture.host().termination().setAnswer(false);
    fixture.host().log().clear();
    EXPECT_TRUE(fixture.host().stopServices());

    // The calls the extension made, in order, with the host's lookups left out.
    std::vector<std::string> steps;
    for (const std::string& line : fixture.host().log().lines()) {
        for (const char* step : { "stop", "termination.", "projects.unregister", "ports.unregister",
                 "dependencies.removeDependent", "action.unregister", "idle.removeIdleHandler",
                 "channel \"Input 1\".setPaneController", "devices.removeDevice" })
            if (line.rfind(step, 0) == 0 && line.find("onIdle") == std::string::npos)
                steps.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    }
    const std::vector<std::string> expected
        = { "stop #1", "termination.mayTerminate -> 0", "stop again", "termination.mayTerminate -> 1",
              "projects.unregisterProjectNotification #2", "ports.unregisterNotification #3",
              "dependencies.removeDependent #4", "action.unregisterActionHandler #5",
              "idle.removeIdleHandler #6", "channel \"Input 1\".setPaneController",
              "dependencies.removeDependent #7", "devices.removeDevice #8" };
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.front(), "stop #1");
    // Labels differ from run to run only in numbering; compare the kinds of step.
    auto kinds = [](const std::vector<std::string>& lines) {
        // Cuts at the first space or #, so "idle.removeIdleHandler #6" becomes
        // "idle.removeIdleHandler". "stop #1" and "stop again" both become "stop", and the 0 and 1
        // answered by mayTerminate drop out, so only the order and number of steps are compared.
        std::vector<std::string> out;
        for (const std::string& l : lines)
            out.push_back(l.substr(0, l.find_first_of(" #")));
        return out;
    };
    EXPECT_EQ(kinds(steps), kinds(expected));
    EXPECT_EQ(fixture.host().devices().deviceNames(), std::vector<std::string> { "VST Mixer" });
}

// ---- the service to the plug-ins ----------------------------------------------------------

TEST(ExtensionService, AClientGetsTheServiceByUidAndServersOfItsOwn)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    ObjectManager& objects = fixture.host().objects();
    // The getter is made before the extension starts and used again afterwards. The same instance
    // first answers null and then the service, so it must look the central object up at each call.
    FUnknown* object = objects.createObject("UID", kOrvaneServiceGetterClassText);
    ASSERT_NE(object, nullptr);
    auto getter = query<IOrvaneServiceGetter>(object);
    ASSERT_TRUE(getter);
    EXPECT_EQ(getter->getService(), nullptr) << "no central object before the host starts the extension";

    ASSERT_TRUE(fixture.host().startServices(error)) << error;
    IOrvaneService* service = getter->getService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->registerPlugin(nullptr), kOrvaneServiceNotSupported);
    EXPECT_EQ(service->connectPlugin(nullptr), kOrvaneServiceNotSupported);
    IQBMemAPI* first = nullptr;
    IQBMemAPI* second = nullptr;
    ASSERT_EQ(service->createMemAPI(&first), 0);
    ASSERT_EQ(service->createMemAPI(&second), 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->isDeviceOpen(), S_FALSE) << "handed out initialised, not opened";
    int32_t value = -1;
    EXPECT_EQ(first->getValue(50, 0, &value, 0), S_OK) << "with the device's default memory";
    EXPECT_EQ(service->releaseMemAPI(first), 0);
    EXPECT_EQ(service->releaseMemAPI(second), 0);
    // Null is refused with 1, where a real release answers 0.
    EXPECT_EQ(service->releaseMemAPI(nullptr), 1);
    // Gives back the reference from createObject; the one that query took is released by its own
    // smart pointer.
    objects.releaseObject(object);
}

TEST(ExtensionService, WithoutAMemoryServerNoneIsHandedOut)
{
    ExtensionFixture fixture(without(true, false));
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    // The result is ignored because initialize is expected to fail without a memory server. The
    // central object still exists afterwards, so the getter has a service to ask.
    fixture.host().startServices(error);
    FUnknown* object = fixture.host().objects().createObject("UID", kOrvaneServiceGetterClassText);
    auto getter = query<IOrvaneServiceGetter>(object);
    ASSERT_TRUE(getter && getter->getService());
    // Starts as a non-null dummy that is never dereferenced, so the null check below proves that a
    // failed createMemAPI clears the pointer.
    IQBMemAPI* made = reinterpret_cast<IQBMemAPI*>(1);
    EXPECT_EQ(getter->getService()->createMemAPI(&made), 1);
    EXPECT_EQ(made, nullptr);
    fixture.host().objects().releaseObject(object);
}

// ---- the program --------------------------------------------------------------------------

// A command of the test host on the nine installed effect bundles inside the extension, with
// what it must say once per bundle.
struct ProgramRow {
    const char* name;
    const char* command;
    std::vector<const char*> perBundle;
};

class ExtensionProgram : public testing::TestWithParam<ProgramRow> { };

// Counts matches that do not overlap, so "aa" is found twice in "aaaa". The search moves on by the
// length of what, which therefore must not be empty.
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST_P(ExtensionProgram, RunsTheEffectsInsideTheExtension)
{
    const ProgramRow& row = GetParam();
    ExtensionFixture fixture(qb::test::withoutInputs());
    std::string error;
    ASSERT_TRUE(fixture.prepare(error)) << error;
    // Editors open on a display of their own, as in a host.
    qb::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    qb::test::TempDir pictures("extension-program");
    // env sets the display for the child process alone. QB318_TESTHOST must be set to the test
    // host's path. The command goes last here, because the bundle paths appended below are its
    // arguments.
    std::vector<std::string> args = { "env", xvfb.displayVariable(), std::getenv("QB318_TESTHOST"),
        "extension", ExtensionFixture::modulePath(), "--idle-ms", "1500", "--png-dir", pictures.path(),
        row.command };
    const char* bundles[] = { "QB318-ChStrip_s", "QB318-ChStrip_m", "QB318-LUM-Q_HALL", "QB318-LUM-Q_ROOM",
        "QB318-LUM-Q_PLATE", "QB318-TK_Heritage_CLEAN", "QB318-TK_Heritage_CRUNCH", "QB318-TK_Heritage_LEAD",
        "QB318-TK_Heritage_DRIVE" };
    for (const char* b : bundles)
        args.push_back(ExtensionFixture::bundlePath(b));
    int status = -1;
    const std::string out = qb::test::runProgram(args, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("initialize: 0"), std::string::npos) << out;
    EXPECT_NE(out.find("host devices: \"VST Mixer\" \"Audio Hardware Setup    \""), std::string::npos) << out;
    // The count has to match exactly: a bundle that stays silent or says the text twice fails the
    // test, even when the program exits with 0.
    for (const char* said : row.perBundle)
        EXPECT_EQ(occurrences(out, said), std::size(bundles)) << said << "\n" << out;
    EXPECT_NE(out.find("terminate: 0"), std::string::npos) << out;
}

// Each text must occur exactly once per bundle in the output. "0 failed" is part of the process
// text, so a bundle with failures is missing from the count.
const ProgramRow kProgramRows[] = {
    { "Params", "params", { "instantiated: component and controller" } },
    { "Process", "process",
        { "instantiated: component and controller", "on the audio thread, 0 failed",
            "saved and restored: identical" } },
    { "Editor", "editor", { "screenshot " } },
};
INSTANTIATE_TEST_SUITE_P(Commands, ExtensionProgram, testing::ValuesIn(kProgramRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
