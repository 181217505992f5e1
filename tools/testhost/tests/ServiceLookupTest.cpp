// The host side of the lookup through which a plug-in reaches the host extension's service:
// the context's service locator, the object manager, the service getter and the service.

#include <gtest/gtest.h>

#include "extension/IOrvaneService.h"
#include "extension/IOrvaneServiceGetter.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/IZRPXObjectManager.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/HostApplication.h"
#include "testhost/testsupport/FakeOrvaneService.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::test::FakeOrvaneService;

// Walks the route from the host context to the extension's service and back: context, object
// manager, service getter, service, then the memory objects it hands out. This helper returns a
// raw pointer that carries a reference, or null, so the test releases each result by hand.
// Counters on the manager and the fakes show at the end that everything taken was given back. A
// second test covers a service whose maker yields nothing.
template <class I> I* query(FUnknown* object)
{
    I* out = nullptr;
    if (object == nullptr || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk)
        return nullptr;
    return out;
}

TEST(ServiceLookupTest, APlugInFindsTheServiceThroughTheHostContext)
{
    auto host = make<HostApplication>();
    EXPECT_EQ(query<IZRPXHostAccess>(host.get()), nullptr) << "a host without an object manager";

    auto manager = make<ObjectManager>();
    auto service = make<FakeOrvaneService>();
    registerServiceGetter(*manager, service.get());
    // From here on the same context answers IZRPXHostAccess, which it refused above.
    host->setObjectManager(manager.get());

    IZRPXHostAccess* access = query<IZRPXHostAccess>(host.get());
    ASSERT_NE(access, nullptr);
    IZRPXObjectManager* objects = nullptr;
    ASSERT_EQ(access->getInterface(IZRPXObjectManager::iid, reinterpret_cast<void**>(&objects)), kResultOk);
    // The object manager was handed out with a reference of its own, so the accessor is no longer
    // needed.
    access->release();

    EXPECT_EQ(objects->createObject("UID", "00000000000000000000000000000000"), nullptr);
    EXPECT_EQ(manager->outstanding(), 0) << "a failed creation counts nothing";
    FUnknown* made = objects->createObject(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(manager->outstanding(), 1);
    EXPECT_EQ(manager->liveObjects(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText).size(), 1u);
    EXPECT_EQ(query<IOrvaneService>(made), nullptr) << "only the getter leads to the service";
    // Adds a reference to the created object beside the one createObject gave; each goes back by
    // its own route below.
    IOrvaneServiceGetter* getter = query<IOrvaneServiceGetter>(made);
    ASSERT_NE(getter, nullptr);
    IPluginBase* base = query<IPluginBase>(getter);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->initialize(host.get()), kResultOk);
    base->release();
    IOrvaneService* found = getter->getService();
    EXPECT_EQ(found, service.get());

    // Each plug-in gets a device-memory object of its own and gives it back.
    IQBMemAPI* first = nullptr;
    IQBMemAPI* second = nullptr;
    EXPECT_EQ(found->createMemAPI(&first), kResultOk);
    EXPECT_EQ(found->createMemAPI(&second), kResultOk);
    // Fatal, because both pointers are dereferenced next.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->isDeviceOpen(), 0) << "handed out opened";
    // The refused calls with null have their own result codes and still show up in the call record
    // checked below.
    EXPECT_EQ(found->registerPlugin(nullptr), kOrvaneServiceNotSupported);
    EXPECT_EQ(found->releaseMemAPI(nullptr), kResultFalse);
    EXPECT_EQ(found->releaseMemAPI(first), kResultOk);
    EXPECT_EQ(found->releaseMemAPI(second), kResultOk);
    EXPECT_EQ(service->outstanding(), 0);
    // The record is compared in order, so a service call added above needs its entry here.
    EXPECT_EQ(service->calls(),
        (std::vector<std::string> { "create", "create", "register", "release null", "release", "release" }));

    // The queried reference goes first; the creation is then returned through the manager, which
    // is what brings its outstanding count from 1 to 0.
    getter->release();
    EXPECT_EQ(objects->releaseObject(made), kResultOk);
    EXPECT_EQ(manager->outstanding(), 0);
    EXPECT_TRUE(manager->liveObjects(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText).empty());
    objects->release();
    // Detaches the manager while both objects are alive: locals are destroyed in reverse order, so
    // the manager variable goes before the host.
    host->setObjectManager(nullptr);
    EXPECT_EQ(qb::test::FakeMemApi::liveCount(), 0);
}

TEST(ServiceLookupTest, AServiceThatMakesNoObjectAnswersOne)
{
    auto service = make<FakeOrvaneService>();
    service->setServerFactory([]() -> IQBMemAPI* { return nullptr; });
    // Starts non-null, so the test sees that a failed creation clears the caller's pointer.
    IQBMemAPI* out = reinterpret_cast<IQBMemAPI*>(1);
    EXPECT_EQ(service->createMemAPI(&out), kResultFalse);
    EXPECT_EQ(out, nullptr);
}

} // namespace
