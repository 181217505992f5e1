// The host side of the extension's services, in-process: dispatch while handlers come and
// go, the locator's shared services and new kinds, dependencies, attribute stores and value
// objects.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DummyExtension.h"
#include "extension/HostServiceIds.h"
#include "extension/IHostValue.h"
#include "extension/IPortList.h"
#include "extension/IProjectAttributes.h"
#include "sdk/base/IBStream.h"
#include "testhost/AttributeStore.h"
#include "testhost/ExtensionHost.h"
#include "testhost/HostPort.h"
#include "testhost/HostValue.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;

// An idle handler whose onIdle runs a step the test gives it and records the call.
class Handler : public HostObject<IIdleHandler> {
public:
    // The list of calls is held by reference and shared between handlers, so it must outlive them;
    // its order is then the order of dispatch across all of them.
    Handler(std::string name, std::vector<std::string>& calls)
        : name_(std::move(name))
        , calls_(calls)
    {
    }
    void onIdle() override
    {
        // The name is recorded before step runs, because step may free this handler and no member
        // may be touched after that.
        calls_.push_back(name_);
        if (step)
            step();
    }
    // Left empty, the handler only records its calls.
    std::function<void()> step;

private:
    std::string name_;
    std::vector<std::string>& calls_;
};

// Asks the locator for an object and returns it as I, or an empty pointer on failure. The id is
// given separately where it is not the interface's own, as for kSteppedValueKind, which yields an
// IHostValue.
template <class I> IPtr<I> locate(HostContext& context, const TUID id = I::iid)
{
    void* obj = nullptr;
    if (context.getInterface(id, &obj) != kResultOk)
        return {};
    // getInterface has already counted a reference for the caller; adopt takes that one over
    // instead of adding another, which would leak the object.
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

struct DispatchRow {
    const char* name;
    // What handler A (the first registered) does during the first round.
    std::function<void(IdleService&, std::map<std::string, IPtr<Handler>>&)> duringA;
    // Names in the order called. The first round shows what the change does to the round already
    // running, the second what the list looks like afterwards.
    std::vector<std::string> firstRound;
    std::vector<std::string> secondRound;
};

class DispatchTest : public testing::TestWithParam<DispatchRow> { };

// Registers A, B and C, lets A change the list from inside its first call, and compares the calls
// of that round and the next with the row.
TEST_P(DispatchTest, HandlersChangedDuringARound)
{
    const DispatchRow& row = GetParam();
    ExtensionHost host;
    IdleService& idle = host.idle();
    std::vector<std::string> calls;
    std::map<std::string, IPtr<Handler>> handlers;
    // D is made but not registered, for the row that adds it during the round.
    for (const char* name : { "A", "B", "C", "D" })
        handlers[name] = make<Handler>(name, calls);
    for (const char* name : { "A", "B", "C" })
        ASSERT_EQ(idle.addIdleHandler(handlers[name]), kResultOk);
    bool once = true;
    handlers["A"]->step = [&] {
        // exchange returns the old value and stores false, so A makes its change in the first
        // round only and just records its name in the second.
        if (std::exchange(once, false))
            row.duringA(idle, handlers);
    };

    host.pumpIdle();
    EXPECT_EQ(calls, row.firstRound);
    calls.clear();
    host.pumpIdle();
    EXPECT_EQ(calls, row.secondRound);
    // The handlers are declared after the host and so are destroyed before it; none may still be
    // registered by then. Removing one that is already out is harmless, as it only answers
    // kResultFalse.
    for (auto& [name, handler] : handlers)
        idle.removeIdleHandler(handler);
}

// The rule behind the rows: a handler removed during a round is not called in it any more, and one
// added waits for the next round, at the end of the list.
const DispatchRow kDispatchRows[] = {
    { "RemoveOneNotYetCalled", [](IdleService& idle, auto& h) { idle.removeIdleHandler(h["C"]); },
        { "A", "B" }, { "A", "B" } },
    { "RemoveItself", [](IdleService& idle, auto& h) { idle.removeIdleHandler(h["A"]); }, { "A", "B", "C" },
        { "B", "C" } },
    { "AddOneWaitsForTheNextRound", [](IdleService& idle, auto& h) { idle.addIdleHandler(h["D"]); },
        { "A", "B", "C" }, { "A", "B", "C", "D" } },
    { "RemoveAndAddAgainWaits",
        [](IdleService& idle, auto& h) {
            // B was second and is registered again behind C. The running round skips it, giving A,
            // C, and the next one calls A, C, B.
            idle.removeIdleHandler(h["B"]);
            idle.addIdleHandler(h["B"]);
        },
        { "A", "C" }, { "A", "C", "B" } },
    { "RemoveEveryone",
        [](IdleService& idle, auto& h) {
            // A removes itself too, so its own call, already under way, is the last one and the
            // second round is empty.
            for (const char* name : { "A", "B", "C" })
                idle.removeIdleHandler(h[name]);
        },
        { "A" }, {} },
};
INSTANTIATE_TEST_SUITE_P(Rows, DispatchTest, testing::ValuesIn(kDispatchRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DispatchTest, HandlerThatRemovesAndFreesItselfAndAnotherIsNeverCalledAgain)
{
    ExtensionHost host;
    IdleService& idle = host.idle();
    std::vector<std::string> calls;
    // Made with plain new, since the handlers give up their only reference inside the callback; a
    // smart pointer here would release it a second time.
    auto* first = new Handler("first", calls);
    auto* second = new Handler("second", calls);
    idle.addIdleHandler(first);
    idle.addIdleHandler(second);
    // The first handler unregisters both and frees them inside its own call: the round must
    // touch neither again (ASan reports any use).
    first->step = [&] {
        // Each handler is unregistered while it is still alive, and first is freed last, because
        // the running lambda and its captures are stored in it.
        idle.removeIdleHandler(second);
        second->release();
        idle.removeIdleHandler(first);
        first->release();
    };
    // tick returns how many handlers it called: one here, as second was gone before its turn, and
    // none in the next round.
    EXPECT_EQ(idle.tick(), 1);
    EXPECT_EQ(calls, std::vector<std::string>({ "first" }));
    EXPECT_EQ(idle.handlerCount(), 0u);
    EXPECT_EQ(idle.tick(), 0);
}

TEST(DispatchTest, RegistrationRulesAndTheirLog)
{
    ExtensionHost host;
    std::vector<std::string> calls;
    auto h = make<Handler>("h", calls);
    EXPECT_EQ(host.idle().addIdleHandler(h), kResultOk);
    EXPECT_EQ(host.idle().addIdleHandler(h), kResultFalse) << "registered once only";
    EXPECT_EQ(host.idle().addIdleHandler(nullptr), kInvalidArgument);
    host.pumpIdle(2);
    EXPECT_EQ(host.idle().removeIdleHandler(h), kResultOk);
    EXPECT_EQ(host.idle().removeIdleHandler(h), kResultFalse);
    // Two rounds give two calls, so the refused second registration did not add the handler twice.
    EXPECT_EQ(calls.size(), 2u);
    // Refused calls are logged as well, with their result as a number: 0 for kResultOk, 1 for
    // kResultFalse and 2 for kInvalidArgument.
    EXPECT_EQ(host.log().lines(),
        std::vector<std::string>({ "idle.addIdleHandler #1 -> 0", "idle.addIdleHandler #1 -> 1",
            "idle.addIdleHandler null -> 2", "#1.onIdle", "#1.onIdle", "idle.removeIdleHandler #1 -> 0",
            "idle.removeIdleHandler #1 -> 1" }));
}

// One id the locator knows, and whether two requests for it give one object or two.
struct LocatorRow {
    const char* name;
    const int8* id;
    bool fresh; // a new object per request
};

// Services are shared, while stores, lists, streams and values are made anew. The values are asked
// for by kind, because several kinds come as the same interface, IHostValue.
const LocatorRow kLocatorRows[] = {
    { "ObjectManager", IZRPXObjectManager::iid, false },
    { "Translation", ITranslationService::iid, false },
    { "Skin", ISkinService::iid, false },
    { "Idle", IIdleService::iid, false },
    { "Action", IActionService::iid, false },
    { "Dependency", kDependencyServiceIid, false },
    { "PortRegistry", IPortRegistry::iid, false },
    { "ProjectNotification", IProjectNotificationService::iid, false },
    { "TerminationCheck", ITerminationCheck::iid, false },
    { "SetupCall", IDeviceSetupCall::iid, false },
    { "AudioDriver", IAudioDriverInfo::iid, false },
    { "DeviceRegistry", IDeviceRegistry::iid, false },
    { "AttributeStore", IProjectAttributes::iid, true },
    { "PortList", IPortList::iid, true },
    { "MemoryStream", kMemoryStreamKind, true },
    { "OnOffValue", kOnOffValueKind, true },
    { "SteppedValue", kSteppedValueKind, true },
    { "TextListValue", kTextListValueKind, true },
    { "MatrixValue", kMatrixValueKind, true },
};

class LocatorTest : public testing::TestWithParam<LocatorRow> { };

TEST_P(LocatorTest, KindsAreNewAndServicesShared)
{
    const LocatorRow& row = GetParam();
    ExtensionHost host;
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(host.context().getInterface(row.id, &a), kResultOk);
    // Both objects are held until the end of the test, so a new second one cannot land at the
    // address of a freed first one and pass for shared.
    ASSERT_EQ(host.context().getInterface(row.id, &b), kResultOk);
    auto* ua = static_cast<FUnknown*>(a);
    auto* ub = static_cast<FUnknown*>(b);
    // Pointers to different interfaces of one object can differ, so objects are compared by
    // identity and not by the pointers handed out.
    FUnknown* ia = identity(ua);
    FUnknown* ib = identity(ub);
    EXPECT_EQ(ia != ib, row.fresh);
    // The pointer handed out is the interface asked for (a memory stream comes as FUnknown,
    // to be asked for IBStream): asking it again gives itself.
    const int8* answered = iidEqual(row.id, kMemoryStreamKind) ? FUnknown::iid : row.id;
    void* again = nullptr;
    // For the value kinds the id asked here is the kind itself, so those objects must answer to
    // their kind as well as to their interfaces.
    ASSERT_EQ(ua->queryInterface(answered, &again), kResultOk);
    EXPECT_EQ(again, a);
    // The query counted a reference of its own, separate from the two that are released at the
    // end.
    static_cast<FUnknown*>(again)->release();
    auto lines = host.log().linesStartingWith("locator.getInterface");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find(row.fresh ? " -> new #" : " -> shared #") != std::string::npos, true) << lines[0];
    ua->release();
    ub->release();
}
INSTANTIATE_TEST_SUITE_P(Rows, LocatorTest, testing::ValuesIn(kLocatorRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocatorTest, UnknownIdsAndRemovedServicesAnswerNothing)
{
    ExtensionHost host;
    static constexpr TUID kUnknown = QB_TUID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    // Starts as a non-null value so that the null check shows the failed request cleared it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.context().getInterface(kUnknown, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    host.context().removeService(IIdleService::iid);
    EXPECT_FALSE(locate<IIdleService>(host.context()));
    // Without a place for the answer the request is refused before it is logged, which is why only
    // two lines are expected below.
    EXPECT_EQ(host.context().getInterface(IIdleService::iid, nullptr), kInvalidArgument);
    auto lines = host.log().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "locator.getInterface 0123456789ABCDEF0123456789ABCDEF -> none");
    EXPECT_EQ(lines[1], "locator.getInterface 9E871847F1AB4776A06C6F945D7FDD4D -> none");
}

TEST(SkinServiceTest, BuildsOnlyTemplatesOfALoadedSkinAndTrustsOnlyItsOwnModules)
{
    ExtensionHost host;
    SkinService& skin = host.skin();
    // The template is known from the start, so the first refusal below can only come from the
    // missing skin.
    skin.addTemplate("HardwareSetup");
    auto controller = make<HostObject<FUnknown>>();
    FUnknown* parent = controller.get();
    // The address of a local variable serves as a module handle the host has not loaded.
    int notAModule = 0;

    EXPECT_EQ(skin.createPane("HardwareSetup", parent, controller.get()), kResultFalse) << "no skin yet";
    EXPECT_EQ(skin.loadSkin(u"qb318.krf", &notAModule), kResultFalse) << "a handle the host never loaded";
    // A null name is reported as an invalid argument even though the handle is unknown too; the
    // same goes for the table name below.
    EXPECT_EQ(skin.loadSkin(nullptr, &notAModule), kInvalidArgument);
    EXPECT_EQ(host.translation().loadTable(u"strings.xml", "Custompane", &notAModule), kResultFalse);
    EXPECT_EQ(host.translation().loadTable(u"strings.xml", nullptr, &notAModule), kInvalidArgument);
    EXPECT_FALSE(host.translation().table("Custompane"));
    EXPECT_EQ(skin.createWindow("HardwareSetup", controller.get()), nullptr);

    std::string error;
    ASSERT_TRUE(host.loadExtension(QB_DUMMY_EXTENSION, error)) << error;
    // Starting the service is what loads the skin and the strings, this time with the module's own
    // handle.
    ASSERT_TRUE(host.startServices(error)) << error;
    ASSERT_TRUE(skin.skin());
    EXPECT_EQ(*skin.skin(), qb::test::dummyext::kSkinBytes);
    EXPECT_EQ(host.translation().table("Dummy"), qb::test::dummyext::kTranslationBytes);

    EXPECT_EQ(skin.createPane("HardwareSetup", parent, controller.get()), kResultOk);
    EXPECT_EQ(skin.createPane("Unknown", parent, controller.get()), kResultFalse);
    EXPECT_EQ(skin.createPane("HardwareSetup", parent, nullptr), kInvalidArgument);
    FUnknown* window = skin.createWindow("HardwareSetup", controller.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<SkinWindow*>(window)->controller(), controller.get());
    // One reference is the test's own, one the pane's and one the window's.
    EXPECT_EQ(controller->refCount(), 3u) << "the pane and the window hold their controller";
    // The host keeps an open window; closed, it goes with the last reference.
    static_cast<SkinWindow*>(window)->close();
    // This gives back the reference createWindow handed out; with the window gone, the
    // controller's count drops from 3 to 2.
    window->release();
    EXPECT_EQ(controller->refCount(), 2u);
    skin.closeAll();
    EXPECT_EQ(controller->refCount(), 1u) << "the host let go of its panes";
    // Only what was really built is listed, one pane and one window; the refused requests leave no
    // entry.
    EXPECT_EQ(skin.built(), std::vector<std::string>({ "HardwareSetup", "HardwareSetup" }));
    EXPECT_EQ(host.log().linesStartingWith("skin.loadSkin"),
        std::vector<std::string>(
            { "skin.loadSkin \"qb318.krf\" unknown-module -> 1", "skin.loadSkin null unknown-module -> 2",
                "skin.loadSkin \"dummy.krf\" qb_dummy_extension.so -> 0" }));
    EXPECT_TRUE(host.stopServices());
}

TEST(HostContextTest, AnswersTheHostApplicationInBothWidths)
{
    ExtensionHost host;
    HostContext& c = host.context();
    c.setHostName("Porlix");
    c.setVersionText("Version 5.5.6");
    // The wide texts are set apart from the narrow ones and may differ, here "Version 5,5" against
    // "Version 5.5.6", so each check shows which one was answered.
    c.setApplicationInfo(u"Porlix", u"Version 5,5");
    char8 name[8];
    EXPECT_EQ(c.getName(name, sizeof name), kResultOk);
    EXPECT_STREQ(name, "Porlix");
    // Room for three characters and the terminator, so "Version 5.5.6" comes back as "Ver".
    char8 shortText[4];
    EXPECT_EQ(c.getVersionText(shortText, sizeof shortText), kResultOk);
    EXPECT_STREQ(shortText, "Ver") << "cut to the buffer, terminated";
    EXPECT_EQ(std::u16string(c.getVersionText()), u"Version 5,5");
    c.setApplicationInfo(std::nullopt, std::nullopt);
    // The cast picks this interface's getName, which returns a pointer, over the one that fills a
    // buffer. With no wide name set, the answer is null.
    EXPECT_EQ(static_cast<IZRPXApplicationInfo&>(c).getName(), nullptr);
    c.setHostName("");
    EXPECT_EQ(c.getName(name, sizeof name), kResultFalse);
    EXPECT_STREQ(name, "");

    // The same object answers the plug-in host application (messages for hosted effects).
    void* app = nullptr;
    ASSERT_EQ(c.queryInterface(Vst::IHostApplication::iid, &app), kResultOk);
    // The query added a reference to the host's own context, which has to be given back.
    static_cast<FUnknown*>(app)->release();
}

// A dependent that records what it hears and may remove itself.
class Dependent : public HostObject<IDependent> {
public:
    void update(FUnknown* changed, int32 message) override
    {
        // Recorded before onUpdate runs, so a message counts as heard even if the callback then
        // changes the registrations.
        heard.push_back(message);
        if (onUpdate)
            onUpdate(changed);
    }
    std::vector<int32> heard;
    std::function<void(FUnknown*)> onUpdate;
};

TEST(DependencyServiceTest, ObjectsAreKnownByIdentityAndChangesReachTheirDependents)
{
    ExtensionHost host;
    auto registry = locate<IPortRegistry>(host.context());
    // The service is registered under an id of its own, so it is passed explicitly instead of the
    // interface's iid.
    auto dependencies = locate<IUpdateHandler>(host.context(), kDependencyServiceIid);
    ASSERT_TRUE(registry && dependencies);
    auto first = make<Dependent>();
    auto second = make<Dependent>();
    // Registered through the registry's interface pointer; the host announces with its own.
    EXPECT_EQ(dependencies->addDependent(registry, first), kResultOk);
    EXPECT_EQ(dependencies->addDependent(registry, second), kResultOk);
    // The same pair of object and dependent is accepted only once.
    EXPECT_EQ(dependencies->addDependent(registry, second), kResultFalse);
    first->onUpdate = [&](FUnknown*) { dependencies->removeDependent(registry, second); };
    // announce returns how many dependents it reached. The first removes the second from inside
    // its update, so the count is 1 and not 2.
    EXPECT_EQ(host.ports().announce(IPortRegistry::kAudioDriverChanged), 1)
        << "second was removed before its turn";
    EXPECT_EQ(first->heard, std::vector<int32>({ 100 }));
    EXPECT_TRUE(second->heard.empty());

    first->onUpdate = nullptr;
    // Nothing is delivered here; the next idle round brings the message, so the first dependent's
    // list grows from { 100 } to { 100, 1 }.
    dependencies->deferUpdates(registry, IPortRegistry::kPortsChanged);
    EXPECT_TRUE(first->heard.size() == 1) << "deferred until the host's next idle round";
    host.pumpIdle();
    EXPECT_EQ(first->heard, std::vector<int32>({ 100, 1 }));
    EXPECT_EQ(dependencies->removeDependent(registry, first), kResultOk);
    // The second dependent was removed inside the callback and the first just now, so none is left
    // for the registry.
    EXPECT_EQ(host.dependencies().dependentCount(registry), 0u);
}

// A port-registry notification (no FUnknown part) that records the ports it hears about.
class PortWatcher : public IPortRegistryNotification {
public:
    // The name is copied out at once, so the record does not depend on the port afterwards.
    void onPortsChanged(IPort* port) override { names.emplace_back(port->getName()); }
    std::vector<std::u16string> names;
};

TEST(PortRegistryTest, ChangedPortsReachTheRegisteredNotifications)
{
    ExtensionHost host;
    // The watcher lives on the stack without a reference count and is destroyed before the host,
    // so it has to be unregistered before the test ends.
    PortWatcher watcher;
    EXPECT_EQ(host.ports().registerNotification(&watcher), kResultOk);
    auto port = make<HostPort>(host.sharedLog(), PortInfo { u"QB318 Input 2" });
    // The result is the number of notifications reached: 1 while the watcher is registered, 0 once
    // it is not.
    EXPECT_EQ(host.ports().portChanged(port), 1);
    EXPECT_EQ(watcher.names, std::vector<std::u16string>({ u"QB318 Input 2" }));
    EXPECT_EQ(host.ports().unregisterNotification(&watcher), kResultOk);
    EXPECT_EQ(host.ports().portChanged(port), 0);

    auto list = locate<IPortList>(host.context());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->addPort(port), kResultOk);
    EXPECT_EQ(list->addPort(nullptr), kInvalidArgument);
    EXPECT_EQ(list->getPortCount(), 1);
    EXPECT_EQ(list->getPort(0), static_cast<IPort*>(port.get()));
    // With one port in the list only index 0 is valid; the index just past the end and a negative
    // one both give null.
    EXPECT_EQ(list->getPort(1), nullptr);
    EXPECT_EQ(list->getPort(-1), nullptr);
}

// Records which project notification arrived for which project.
class ProjectWatcher : public HostObject<IProjectNotification2> {
public:
    void projectAttached(FUnknown* p) override { heard("attached", p); }
    void projectWillClose(FUnknown* p) override { heard("willClose", p); }
    void projectWillLoad(FUnknown* p) override { heard("willLoad", p); }
    void projectClosed(FUnknown* p) override { heard("closed", p); }
    // The one operation here that returns a result; the others only notify.
    tresult checkProjectModified(FUnknown* p) override
    {
        heard("checkModified", p);
        return kResultOk;
    }
    void projectNotified(FUnknown* p) override { heard("notified", p); }
    std::vector<std::pair<std::string, FUnknown*>> events;
    std::function<void()> onEvent;

private:
    // Records the event first and then runs the test's callback, so a watcher that unregisters
    // itself in it still shows the event that led to it.
    void heard(const char* what, FUnknown* p)
    {
        events.emplace_back(what, p);
        if (onEvent)
            onEvent();
    }
};

TEST(ProjectNotificationServiceTest, EachEventReachesItsOperation)
{
    using Event = ProjectNotificationService::Event;
    ExtensionHost host;
    auto watcher = make<ProjectWatcher>();
    auto project = make<AttributeStore>(host.sharedLog());
    // The events store plain pointers, so the same pointer is used for sending and for the
    // expected list.
    FUnknown* p = static_cast<IProjectAttributes*>(project.get());
    ASSERT_EQ(host.projects().registerProjectNotification(watcher), kResultOk);
    // Each event is sent to the one watcher, so each send must report 1; the list below then shows
    // that each went to its own operation, in this order.
    for (Event e : { Event::Attached, Event::WillClose, Event::WillLoad, Event::Closed, Event::CheckModified,
             Event::Notified })
        EXPECT_EQ(host.projects().send(e, p), 1);
    const std::vector<std::pair<std::string, FUnknown*>> expected = { { "attached", p }, { "willClose", p },
        { "willLoad", p }, { "closed", p }, { "checkModified", p }, { "notified", p } };
    EXPECT_EQ(watcher->events, expected);

    // Unregistering from inside a notification ends the deliveries to it.
    watcher->onEvent = [&] { host.projects().unregisterProjectNotification(watcher); };
    // The delivery under way still counts; the watcher leaves during it, so the next send reaches
    // nobody.
    EXPECT_EQ(host.projects().send(Event::Closed, p), 1);
    EXPECT_EQ(host.projects().send(Event::Closed, p), 0);
    EXPECT_EQ(host.projects().notificationCount(), 0u);
}

TEST(AttributeStoreTest, ValuesAndBlocksRoundTrip)
{
    ExtensionHost host;
    auto store = locate<IProjectAttributes>(host.context());
    ASSERT_TRUE(store);
    HostVariant v;
    v.type = HostVariant::kInteger;
    // Too large for 32 bits, so a store that narrowed the number would fail the comparison below.
    v.intValue = -5000000000;
    EXPECT_EQ(store->setVariant("WindowState-Size", &v), kResultOk);
    HostVariant text;
    text.type = HostVariant::kString16;
    std::u16string wide = u"Mix 1";
    // The variant carries only a pointer into this string, which is overwritten with text of the
    // same length right after the call.
    text.string16 = wide.c_str();
    EXPECT_EQ(store->setVariant("name", &text), kResultOk);
    wide = u"xxxxx"; // the store keeps its own copy

    auto inner = locate<IProjectAttributes>(host.context());
    HostVariant object;
    object.type = HostVariant::kObject;
    object.object = inner;
    EXPECT_EQ(store->setVariant("QB318", &object), kResultOk);
    // The zero in the middle shows that the block is kept by its size and not ended like a text.
    const uint8 blob[] = { 1, 2, 0, 4 };
    EXPECT_EQ(store->setBinaryData("MemAPI", blob, sizeof blob), kResultOk);

    HostVariant out;
    EXPECT_EQ(store->getVariant("WindowState-Size", &out), kResultOk);
    EXPECT_EQ(out.type, HostVariant::kInteger);
    EXPECT_EQ(out.intValue, -5000000000);
    EXPECT_EQ(store->getVariant("name", &out), kResultOk);
    EXPECT_EQ(std::u16string(out.string16), u"Mix 1");
    EXPECT_EQ(store->getVariant("QB318", &out), kResultOk);
    EXPECT_EQ(out.type, HostVariant::kObject | HostVariant::kOwned) << "the caller owns one reference";
    EXPECT_EQ(identity(out.object), identity(inner));
    // kOwned in the type tells the caller to release the object; without this the inner store
    // would leak.
    out.object->release();
    EXPECT_EQ(store->getVariant("MemAPI", &out), kResultFalse) << "a block is no variant";
    EXPECT_EQ(store->getVariant("missing", &out), kResultFalse);
    // A failed lookup also clears the type, so the caller cannot mistake the previous answer for a
    // new one.
    EXPECT_EQ(out.type, 0);

    EXPECT_EQ(store->getBinaryDataSize("MemAPI"), 4u);
    // The separation holds both ways: a variant's name reports a block size of 0.
    EXPECT_EQ(store->getBinaryDataSize("name"), 0u);
    uint8 back[4] = {};
    EXPECT_EQ(store->getBinaryData("MemAPI", back, 3), kResultFalse) << "the size must match";
    EXPECT_EQ(store->getBinaryData("MemAPI", back, 4), kResultOk);
    EXPECT_EQ(std::vector<uint8>(back, back + 4), std::vector<uint8>(blob, blob + 4));

    HostVariant bad;
    bad.type = 64;
    EXPECT_EQ(store->setVariant("bad", &bad), kInvalidArgument);
    bad.type = HostVariant::kObject;
    // The type is valid this time, but the object pointer was not set, so the value is still
    // refused.
    EXPECT_EQ(store->setVariant("bad", &bad), kInvalidArgument) << "a null object";
    EXPECT_EQ(store->setVariant(nullptr, &v), kInvalidArgument);
}

// A controller that records value changes and may refuse them.
class Controller : public HostObject<IPlugController> {
public:
    tresult getValueByName(const char8*, IHostValue** value) override
    {
        *value = nullptr;
        return kResultFalse;
    }
    tresult valueChanged(IHostValue* value, int32 id) override
    {
        // The value is read back through the interface, so this read appears in the log after each
        // valueChanged.
        changes.emplace_back(id, value->getValue());
        // The refusal is made from inside the callback: reset puts the old value back before
        // valueChanged returns.
        if (refuse)
            value->reset(0);
        return refuse ? kResultFalse : kResultOk;
    }
    std::vector<std::pair<int32, int32>> changes;
    bool refuse = false;
};

TEST(HostValueTest, NotificationsComeOnceForRealChangesAndResetUndoesARefusedOne)
{
    ExtensionHost host;
    auto value = locate<IHostValue>(host.context(), kSteppedValueKind);
    ASSERT_TRUE(value);
    auto controller = make<Controller>();
    EXPECT_EQ(value->getId(), -1);
    value->setRange(0, 10);
    // The second argument says whether to notify: 0 sets the value silently, 1 tells the
    // controller.
    value->setValue(3, 0);
    value->attach(controller, 3101);
    EXPECT_EQ(value->getId(), 3101);

    value->setValue(5, 1);
    value->setValue(5, 1);
    // Of these three calls only the first is reported: the second changes nothing and the third is
    // silent. The value is 6 afterwards, which the refused change below must come back to.
    value->setValue(6, 0);
    EXPECT_EQ(controller->changes, (std::vector<std::pair<int32, int32>> { { 3101, 5 } }));

    controller->refuse = true;
    // 99 is clamped to 10 before the controller hears of it, so 10 is recorded; the controller
    // then resets the value to 6.
    value->setValue(99, 1);
    EXPECT_EQ(controller->changes.back(), std::make_pair(3101, 10)) << "clamped to the range";
    EXPECT_EQ(value->getValue(), 6) << "reset(0) restores the value before the refused change";
    EXPECT_EQ(controller->changes.size(), 2u) << "the reset itself notifies nobody";

    char16 text[8];
    EXPECT_EQ(value->getValueText(text, 8), kResultOk);
    EXPECT_EQ(std::u16string(text), u"6");
    controller->refuse = false;
    // Spaces around the number are ignored. The text goes through a notifying setValue, as the log
    // below shows, so the controller hears of the 7.
    EXPECT_EQ(value->setValueText(u" 7 "), kResultOk);
    EXPECT_EQ(value->getValue(), 7);
    // Text that is not a whole number is refused before the value is set: the log has no setValue
    // after it.
    EXPECT_EQ(value->setValueText(u"7,5"), kResultFalse);

    // Every call on the value and every callback to its controller, in order (the
    // controller reads the value back in its valueChanged).
    EXPECT_EQ(host.log().lines(),
        std::vector<std::string>(
            { "locator.getInterface SteppedValue -> new #1", "stepped #1.getId", "stepped #1.setRange 0 10",
                "stepped #1.setValue 3", "stepped #1.attach #2 3101", "stepped #1.getId",
                "stepped #1.setValue 5 notify", "controller #2.valueChanged #1 3101", "stepped #1.getValue",
                "stepped #1.setValue 5 notify", "stepped #1.setValue 6", "stepped #1.setValue 99 notify",
                "controller #2.valueChanged #1 3101", "stepped #1.getValue", "stepped #1.reset 0",
                "stepped #1.getValue", "stepped #1.getValueText", "stepped #1.setValueText \" 7 \"",
                "stepped #1.setValue 7 notify", "controller #2.valueChanged #1 3101", "stepped #1.getValue",
                "stepped #1.getValue", "stepped #1.setValueText \"7,5\"" }));
}

TEST(HostValueTest, TextListsSelectByIndexAndText)
{
    ExtensionHost host;
    auto value = locate<IHostValue>(host.context(), kTextListValueKind);
    ASSERT_TRUE(value);
    void* obj = nullptr;
    // The entries are set through a second interface of the same value object, so the list and the
    // value act on the same state.
    ASSERT_EQ(value->queryInterface(IValueTextList::iid, &obj), kResultOk);
    auto list = IPtr<IValueTextList>::adopt(static_cast<IValueTextList*>(obj));
    // The list has no count; the null pointer marks its end.
    const char16* texts[] = { u"Hall", u"Room", u"Plate", nullptr };
    list->setList(texts);
    EXPECT_EQ(value->setValueText(u"Plate"), kResultOk);
    EXPECT_EQ(value->getValue(), 2);
    // Entries match exactly, case included, so this is refused and the value stays at 2.
    EXPECT_EQ(value->setValueText(u"plate"), kResultFalse);
    value->setValue(7, 0);
    EXPECT_EQ(value->getValue(), 2) << "clamped to the last entry";
    char16 text[3];
    value->setValue(0, 0);
    // A size of 3 leaves room for two characters and the terminator, so "Hall" becomes "Ha".
    value->getValueText(text, 3);
    EXPECT_EQ(std::u16string(text), u"Ha") << "cut to the buffer";
    list->clearList();
    EXPECT_EQ(value->getValue(), 0);

    auto onOff = locate<IHostValue>(host.context(), kOnOffValueKind);
    ASSERT_TRUE(onOff);
    // Whatever is above the range is clamped here too, so 4 becomes 1.
    onOff->setValue(4, 0);
    EXPECT_EQ(onOff->getValue(), 1) << "on/off holds 0 or 1";
}

} // namespace
