// Cross-thread behaviour: reference counts, deliveries racing flushes and removals, and the
// wide-string table. Bounded and synchronised so the TSan build can judge them.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestObjects.h"
#include "sdk/base/ConstWideStringTable.h"
#include "sdk/base/UpdateHandler.h"
#include "sdk/vst/EditControllerEx1.h"

namespace {

using namespace Kolvarden;
using qb::test::TestObject;

// One-shot gate.
class Gate {
public:
    void open()
    {
        std::lock_guard g(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock g(m_);
        // The predicate handles a gate opened before the wait began, which returns at once, as
        // well as spurious wakeups.
        cv_.wait(g, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Thread-safe dependent that can hold a delivery until released.
class BlockingDependent : public FObject {
public:
    // The message is recorded first and the lock dropped before blocking. A test can therefore
    // call messages() while a delivery is held; waiting with the mutex locked would deadlock it.
    void update(FUnknown*, int32 message) override
    {
        {
            std::lock_guard g(m_);
            messages_.push_back(message);
        }
        // The exchange clears the flag in one step, so one blockNext() holds a single delivery and
        // later ones pass straight through.
        if (block_.exchange(false)) {
            entered.open();
            release.wait();
        }
    }
    void blockNext() { block_ = true; }
    std::vector<int32> messages()
    {
        std::lock_guard g(m_);
        return messages_;
    }
    // entered tells the test that a delivery has arrived; release lets that delivery go on.
    // Neither gate closes again, so an object can hold only one delivery in its life.
    Gate entered, release;

private:
    std::atomic<bool> block_ { false };
    std::mutex m_;
    std::vector<int32> messages_;
};

// Counts the delivery notices the object gets from the handler. The counter is atomic because they
// can come from different threads.
class CountingObject : public FObject {
public:
    void changeDelivered(int32) override { ++delivered; }
    std::atomic<int> delivered { 0 };
};

TEST(Threaded, ReferenceCountsFromEightThreads)
{
    // The creator's reference is kept while the threads run, so the balanced pairs cannot bring
    // the count to zero. A lost update would show as a count other than 1 or as an early
    // destruction.
    std::atomic<int> destroyed { 0 };
    auto* object = new TestObject(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 20000; ++i) {
                object->addRef();
                object->release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    object->release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(Threaded, FlushDuringADeliveryOnAnotherThreadPostponesTheChange)
{
    auto* handler = new UpdateHandler;
    CountingObject object;
    BlockingDependent dependent;
    handler->addDependent(object.unknown(), &dependent);
    dependent.blockNext();
    std::thread deliverer([&] { handler->triggerUpdates(object.unknown(), 1); });
    // Without this wait the flushes below could run before the delivery had begun, and the test
    // would prove nothing.
    dependent.entered.wait();
    // The object is being delivered on the other thread: this flush must not deliver it.
    handler->deferUpdates(object.unknown(), 3);
    // Both forms are tried, for this object and for everything; neither may deliver message 3 yet.
    handler->flushDeferredUpdates(object.unknown());
    handler->flushDeferredUpdates();
    EXPECT_EQ(dependent.messages(), (std::vector<int32> { 1 }));
    dependent.release.open();
    deliverer.join();
    handler->flushDeferredUpdates();
    EXPECT_EQ(dependent.messages(), (std::vector<int32> { 1, 3 })) << "the postponed change was kept";
    // One notice belongs to the triggered change and one to the postponed change.
    EXPECT_EQ(object.delivered.load(), 2);
    handler->removeDependent(object.unknown(), nullptr);
    handler->release();
}

TEST(Threaded, DependentRemovedWhileAnotherThreadDeliversIsSkipped)
{
    auto* handler = new UpdateHandler;
    CountingObject object;
    BlockingDependent first, second;
    handler->addDependent(object.unknown(), &first);
    handler->addDependent(object.unknown(), &second);
    first.blockNext();
    std::thread deliverer([&] { handler->triggerUpdates(object.unknown(), 1); });
    // The delivery is now stuck in the first dependent with the second still to come. This relies
    // on dependents being served in the order they were added.
    first.entered.wait();
    handler->removeDependent(object.unknown(), &second);
    first.release.open();
    deliverer.join();
    EXPECT_EQ(first.messages().size(), 1u);
    EXPECT_TRUE(second.messages().empty());
    handler->removeDependent(object.unknown(), nullptr);
    handler->release();
}

TEST(Threaded, TriggersAndFlushesFromManyThreads)
{
    auto* handler = new UpdateHandler;
    // Both vectors get their full size at once, so the addresses given to the handler stay valid.
    std::vector<CountingObject> objects(4);
    std::vector<BlockingDependent> dependents(4);
    for (size_t i = 0; i < objects.size(); ++i)
        handler->addDependent(objects[i].unknown(), &dependents[i]);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Threads start on different objects and step through all four, so they keep
                // meeting on the same ones.
                CountingObject& o = objects[size_t((t + i) % 4)];
                if (i % 3 == 0)
                    handler->deferUpdates(o.unknown(), 1);
                else
                    handler->triggerUpdates(o.unknown(), 1);
                // Every fifth step flushes, for one object when i is odd and for everything when
                // it is even.
                if (i % 5 == 0)
                    handler->flushDeferredUpdates(i % 2 ? o.unknown() : nullptr);
            }
        });
    for (auto& t : threads)
        t.join();
    // Delivers what was still deferred when the threads ended.
    handler->flushDeferredUpdates();
    for (size_t i = 0; i < objects.size(); ++i) {
        // Each thread visits an object 75 times and defers on 25 of those visits, leaving 50
        // triggers; four threads make 200. Deferred changes come on top in no fixed number, so
        // only the lower bound is checked.
        EXPECT_GE(dependents[i].messages().size(), 200u);
        handler->removeDependent(objects[i].unknown(), nullptr);
    }
    handler->release();
}

TEST(Threaded, WideStringTableFromManyThreads)
{
    static const char* const kTexts[] = { "alpha", "beta", "gamma", "delta" };
    ConstWideStringTable* table = ConstWideStringTable::instance();
    // Each thread fills its own vector, so the recording needs no lock.
    std::vector<const char16*> seen[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                seen[t].push_back(table->getString(kTexts[i % 4]));
                table->getChar(char(i % 128));
            }
        });
    for (auto& t : threads)
        t.join();
    // The vectors hold pointers, so this compares addresses, not text. The threads ask for the
    // texts in the same order, which makes the entries line up.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]) << "one entry per literal";
}

// The first controllers of a module, built at once on two threads, share one update handler
// (a second one would be leaked and race the first for the module's pointer).
TEST(Threaded, TwoControllersBuiltAtOnceMakeOneUpdateHandler)
{
    ASSERT_EQ(FObject::getUpdateHandler(), nullptr) << "runs in a process of its own";
    // Holds both threads until they exist, so that the two constructions overlap as far as
    // possible.
    Gate start;
    Vst::EditControllerEx1* built[2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            start.wait();
            built[t] = new Vst::EditControllerEx1;
        });
    start.open();
    for (auto& t : threads)
        t.join();
    IUpdateHandler* handler = FObject::getUpdateHandler();
    ASSERT_NE(handler, nullptr);
    for (Vst::EditControllerEx1* controller : built)
        controller->release();
    // The handler stays in place after both controllers are gone; it does not belong to either of
    // them.
    EXPECT_EQ(FObject::getUpdateHandler(), handler);
}

} // namespace
