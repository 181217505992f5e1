// The update handler: registration, immediate and deferred delivery, removal and the
// module-wide handler that FObject routes through.

#include <gtest/gtest.h>

#include "TestObjects.h"
#include "sdk/base/UpdateHandler.h"

namespace {

using namespace Kolvarden;
using qb::test::RecordingDependent;
using qb::test::TestObject;

// Each test gets a fresh handler, one observed object and two dependents that record their calls.
// Changes enter either through the handler or through the object's notifyChanged and
// notifyChangedLater, which reach the handler by way of FObject's module-wide pointer. Immediate
// changes are delivered inside the call, while deferred ones wait in a queue until
// flushDeferredUpdates. The handler holds plain addresses of objects and dependents, so tests with
// local dependents remove them before they go out of scope.
class UpdateHandlerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // This must be the last reference: the check below fails if a test keeps one it got from
        // queryInterface. The object and the dependents are members, so they end after the
        // handler.
        handler->release();
        EXPECT_EQ(FObject::getUpdateHandler(), nullptr);
    }
    // Allocated on the heap because release() ends it. With no other handler current at this
    // point, it becomes the module's own, which notifyChanged depends on.
    UpdateHandler* handler = new UpdateHandler;
    TestObject object;
    RecordingDependent first, second;
};

TEST_F(UpdateHandlerTest, FirstHandlerBecomesTheModulesAndAnswersItsInterfaces)
{
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler));
    auto* other = new UpdateHandler;
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler)) << "only the first";
    other->release();
    IUpdateManager* manager = nullptr;
    ASSERT_EQ(handler->queryInterface(IUpdateManager::iid, reinterpret_cast<void**>(&manager)), kResultOk);
    EXPECT_EQ(manager, static_cast<IUpdateManager*>(handler));
    // One reference from creation and one from queryInterface. The manager pointer shares that
    // count, so releasing through it brings the handler back to 1.
    EXPECT_EQ(handler->refCount(), 2) << "one count for every part";
    manager->release();
    EXPECT_STREQ(handler->className(), "UpdateHandler");
    EXPECT_TRUE(handler->isKindOf("FObject"));
}

TEST_F(UpdateHandlerTest, TriggerWithoutDependentsStillTellsTheObject)
{
    // The false result says that no dependent was called, yet the object still hears of message 1
    // through its delivered list.
    EXPECT_EQ(handler->triggerUpdates(object.unknown(), 1), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(object.unknown(), IDependent::kDestroyed), kResultFalse);
    EXPECT_EQ(object.delivered, (std::vector<int32> { 1 })) << "message 2 skips changeDelivered";
    EXPECT_EQ(handler->triggerUpdates(nullptr, 1), kResultFalse);
}

TEST_F(UpdateHandlerTest, DependentAddedTwiceIsCalledTwiceAndRemovedTogether)
{
    ASSERT_EQ(handler->addDependent(object.unknown(), &first), kResultOk);
    // A second registration is not merged with the first, so one change calls this dependent
    // twice.
    ASSERT_EQ(handler->addDependent(object.unknown(), &first), kResultOk);
    ASSERT_EQ(handler->addDependent(object.unknown(), &second), kResultOk);
    EXPECT_EQ(handler->addDependent(object.unknown(), nullptr), kResultFalse);
    EXPECT_EQ(handler->addDependent(nullptr, &first), kResultFalse);
    object.notifyChanged(1);
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(first.calls[0].changed, object.unknown());
    EXPECT_EQ(second.calls.size(), 1u);
    // The object is told once per change and not once per dependent: three calls went out, but 1
    // is listed once.
    EXPECT_EQ(object.delivered, (std::vector<int32> { 1 }));
    // One removal takes both entries. After the next change first stays at 2 calls while second
    // goes from 1 to 2.
    ASSERT_EQ(handler->removeDependent(object.unknown(), &first), kResultOk);
    object.notifyChanged(1);
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(second.calls.size(), 2u);
    EXPECT_EQ(handler->removeDependent(nullptr, nullptr), kResultFalse);
}

TEST_F(UpdateHandlerTest, DeferredChangesQueueOncePerMessageInOrder)
{
    handler->addDependent(object.unknown(), &first);
    object.notifyChangedLater(1);
    // Same object and same message as the change already waiting, so it adds nothing. Three
    // deferrals leave two entries, 1 and then 5.
    object.notifyChangedLater(1);
    object.notifyChangedLater(5);
    EXPECT_TRUE(first.calls.empty());
    ASSERT_EQ(handler->flushDeferredUpdates(object.unknown()), kResultOk);
    ASSERT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(first.calls[0].message, 1);
    EXPECT_EQ(first.calls[1].message, 5);
    // Without an argument the flush covers the queued changes of all objects.
    handler->flushDeferredUpdates();
    EXPECT_EQ(first.calls.size(), 2u) << "nothing left";
}

TEST_F(UpdateHandlerTest, FlushOfOneObjectLeavesOthersQueued)
{
    TestObject other;
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(other.unknown(), &second);
    // Queued ahead of the change that is flushed first, so the flush for object has to pass over
    // this entry and leave it in place.
    handler->deferUpdates(other.unknown(), 4);
    handler->deferUpdates(object.unknown(), 1);
    handler->flushDeferredUpdates(object.unknown());
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
    handler->flushDeferredUpdates();
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0].message, 4);
}

TEST_F(UpdateHandlerTest, OneChangeReachesAtMostTheDependentCap)
{
    // One more dependent than a single change may reach. Their addresses are registered below, so
    // the vector must not grow afterwards.
    std::vector<RecordingDependent> many(size_t(UpdateHandler::kMaxDependents) + 1);
    for (RecordingDependent& d : many)
        handler->addDependent(object.unknown(), &d);
    EXPECT_EQ(handler->triggerUpdates(object.unknown(), 1), kResultOk);
    EXPECT_EQ(many.front().calls.size(), 1u);
    // With a cap of N the vector holds N + 1: index N - 1 is the last one called and index N is
    // left out.
    EXPECT_EQ(many[many.size() - 2].calls.size(), 1u);
    EXPECT_TRUE(many.back().calls.empty()) << "the dependent past the cap is not called";
    // A null dependent stands for all dependents of the object. They have to go here because the
    // vector ends before the handler does.
    handler->removeDependent(object.unknown(), nullptr);
}

TEST_F(UpdateHandlerTest, DeferWithoutDependentsDeliversToTheObjectAtOnce)
{
    // With nobody registered there is nothing to wait for, so the change skips the queue. The
    // result is kResultOk, where triggerUpdates answers kResultFalse in the same situation.
    EXPECT_EQ(handler->deferUpdates(object.unknown(), 3), kResultOk);
    EXPECT_EQ(object.delivered, (std::vector<int32> { 3 }));
    EXPECT_EQ(handler->deferUpdates(nullptr, 3), kResultFalse);
}

TEST_F(UpdateHandlerTest, RemovingAllDependentsOfAnObjectCancelsItsQueue)
{
    TestObject other;
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(object.unknown(), &second);
    // first watches both objects, so the sender recorded in its single remaining call tells which
    // queued change survived.
    handler->addDependent(other.unknown(), &first);
    handler->deferUpdates(object.unknown(), 1);
    handler->deferUpdates(other.unknown(), 1);
    handler->removeDependent(object.unknown(), nullptr);
    handler->flushDeferredUpdates();
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0].changed, other.unknown());
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(UpdateHandlerTest, RemovingADependentEverywhereKeepsTheQueue)
{
    TestObject other;
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(other.unknown(), &first);
    handler->addDependent(object.unknown(), &second);
    handler->deferUpdates(object.unknown(), 1);
    // A null object means every object: first loses its entries for both object and other, but
    // nothing is cancelled.
    handler->removeDependent(nullptr, &first);
    // Delivered at once, this would reach first if its entry for other were still there.
    other.notifyChanged(1);
    handler->flushDeferredUpdates();
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u) << "the queued change survived";
}

TEST_F(UpdateHandlerTest, RemovingOneOfSeveralDependentsKeepsTheQueue)
{
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(object.unknown(), &second);
    handler->deferUpdates(object.unknown(), 1);
    handler->removeDependent(object.unknown(), &first);
    handler->flushDeferredUpdates();
    EXPECT_EQ(second.calls.size(), 1u);
    handler->deferUpdates(object.unknown(), 1);
    handler->removeDependent(object.unknown(), &second); // the last one: queue cancelled
    // Registered only after the cancellation. Had the change stayed queued, the flush below would
    // now deliver it to first.
    handler->addDependent(object.unknown(), &first);
    handler->flushDeferredUpdates();
    EXPECT_TRUE(first.calls.empty());
}

TEST_F(UpdateHandlerTest, DependentRemovedDuringDeliveryIsNotCalled)
{
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(object.unknown(), &second);
    // first was added first and is called first, so second is removed while the same change is
    // still on its way to it.
    first.onUpdate = [&](FUnknown*, int32) { handler->removeDependent(object.unknown(), &second); };
    object.notifyChanged(1);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(UpdateHandlerTest, DependentsMayReenterTheHandler)
{
    TestObject other;
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(other.unknown(), &second);
    first.onUpdate = [&](FUnknown*, int32 message) {
        // The guard keeps the later message 2 from running these steps again and queueing yet
        // another change.
        if (message == 1) {
            // Joins too late for the change being delivered: second gets message 9 from other, but
            // not message 1.
            handler->addDependent(object.unknown(), &second);
            other.notifyChanged(9);
            handler->deferUpdates(object.unknown(), 2);
            handler->flushDeferredUpdates(object.unknown()); // postponed: object is being delivered
        }
    };
    object.notifyChanged(1);
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0].message, 9);
    // Now that object's delivery is over, message 2 goes to both first and second, since second
    // was registered during the callback.
    handler->flushDeferredUpdates();
    EXPECT_EQ(first.calls.back().message, 2) << "the postponed change came back for this flush";
    EXPECT_EQ(second.calls.back().message, 2);
}

TEST_F(UpdateHandlerTest, DestroyedObjectTakesItsQueuedChangesWithIt)
{
    // On the heap, so that the object can end in the middle of the test while its change is
    // waiting.
    auto* doomed = new TestObject;
    handler->addDependent(doomed->unknown(), &first);
    doomed->notifyChangedLater(1);
    // Removal by dependent alone, the form that leaves queued changes in place, so it is the
    // object's own end that has to clear them.
    handler->removeDependent(nullptr, &first);
    handler->addDependent(object.unknown(), &second);
    doomed->release();
    handler->flushDeferredUpdates(); // would reach freed memory if the change were still queued
    EXPECT_TRUE(first.calls.empty());
}

TEST_F(UpdateHandlerTest, DetachDependentGoesThroughTheHandler)
{
    handler->addDependent(object.unknown(), &first);
    object.detachDependent(&first);
    object.notifyChanged(1);
    EXPECT_TRUE(first.calls.empty());
}

TEST_F(UpdateHandlerTest, ManyObjectsShareBucketsWithoutMixingUp)
{
    // Sized once and never grown, because the handler is given the elements' addresses.
    std::vector<TestObject> objects(600);
    std::vector<RecordingDependent> dependents(600);
    for (size_t i = 0; i < objects.size(); ++i)
        handler->addDependent(objects[i].unknown(), &dependents[i]);
    // Notifies objects 0, 7, 14 and so on up to 595, which makes 86 of the 600. The index also
    // serves as the message.
    for (size_t i = 0; i < objects.size(); i += 7)
        objects[i].notifyChanged(int32(i));
    for (size_t i = 0; i < objects.size(); ++i) {
        ASSERT_EQ(dependents[i].calls.size(), i % 7 == 0 ? 1u : 0u) << i;
        if (i % 7 == 0) {
            EXPECT_EQ(dependents[i].calls[0].changed, objects[i].unknown());
        }
    }
    // Both vectors end before the handler, so the registrations are taken out while their
    // addresses are still valid.
    for (size_t i = 0; i < objects.size(); ++i)
        handler->removeDependent(objects[i].unknown(), nullptr);
}

} // namespace
