// Mutex ownership between threads of one process, for unnamed and named mutexes.

#include "osal/CDQMutex.h"
#include "osal/CMutexImp.h"

#include "support/KobjFolder.h"
#include "support/ObjectKinds.h"

#include <thread>

namespace {

// Checks which thread may lock and unlock a mutex, and what a handle answers before it is created
// and after it is closed. SetUp creates one mutex of the kind under test, and the ownership tests
// let the main thread and a helper thread compete for it. Each helper is joined before the main
// thread goes on, so the steps run in a fixed order and every wait has one expected result.
class MutexOwnership : public KobjFolder, public ::testing::WithParamInterface<ObjectKind> {
protected:
    void SetUp() override
    {
        KobjFolder::SetUp();
        ASSERT_TRUE(mutex_.create(GetParam().name));
    }
    template <typename F> static void onOtherThread(F&& f)
    {
        std::thread t(std::forward<F>(f));
        t.join();
    }
    CDQMutex mutex_;
};

TEST_P(MutexOwnership, OnlyTheOwnerThreadUnlocks)
{
    EXPECT_EQ(mutex_.lock(0), DQ_WAIT_OBJECT_0);
    onOtherThread([&] {
        // The helper's refused unlock must leave the owner's hold whole: the main thread's own
        // unlock still returns 1 afterwards.
        EXPECT_EQ(mutex_.lock(20), DQ_WAIT_TIMEOUT);
        EXPECT_EQ(mutex_.unlock(), 0);
    });
    EXPECT_EQ(mutex_.unlock(), 1);
    onOtherThread([&] {
        EXPECT_EQ(mutex_.lock(DQ_INFINITE), DQ_WAIT_OBJECT_0);
        EXPECT_EQ(mutex_.unlock(), 1);
    });
}

TEST_P(MutexOwnership, ThreadEndingAsOwnerAbandonsIt)
{
    onOtherThread([&] { EXPECT_EQ(mutex_.lock(0), DQ_WAIT_OBJECT_0); });
    // The abandoned result grants ownership as well, which is why the next helper times out.
    EXPECT_EQ(mutex_.lock(1000), DQ_WAIT_ABANDONED);
    onOtherThread([&] { EXPECT_EQ(mutex_.lock(0), DQ_WAIT_TIMEOUT); });
    EXPECT_EQ(mutex_.unlock(), 1); // one level: the abandoned result took one
    onOtherThread([&] {
        EXPECT_EQ(mutex_.lock(0), DQ_WAIT_OBJECT_0);
        EXPECT_EQ(mutex_.unlock(), 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, MutexOwnership, ::testing::ValuesIn(kObjectKinds), objectKindLabel);

class MutexHandles : public KobjFolder { };

TEST_F(MutexHandles, ClosedMutexFailsAndHasNoNativeHandle)
{
    CDQMutex mutex;
    EXPECT_EQ(mutex.lock(0), DQ_WAIT_FAILED);
    // With no mutex behind it, even an endless wait has to return at once.
    EXPECT_EQ(mutex.lock(DQ_INFINITE), DQ_WAIT_FAILED);
    EXPECT_EQ(mutex.unlock(), 0);
    EXPECT_FALSE(mutex.tryLock(10));
    ASSERT_NE(mutex.implementation(), nullptr);
    EXPECT_EQ(mutex.implementation()->nativeHandle(), nullptr);
    EXPECT_FALSE(mutex.open("test.absent"));
    ASSERT_TRUE(mutex.create("test.present"));
    EXPECT_NE(mutex.implementation()->nativeHandle(), nullptr);
    CDQMutex other;
    EXPECT_TRUE(other.open("test.present"));
    EXPECT_EQ(other.implementation()->nativeHandle(), mutex.implementation()->nativeHandle());
}

TEST_F(MutexHandles, ClosingDoesNotReleaseOwnership)
{
    CDQMutex second;
    ASSERT_TRUE(second.create("test.closed"));
    EXPECT_EQ(second.lock(0), DQ_WAIT_OBJECT_0);
    CDQMutex third;
    // Taken before second closes, so a handle to the held mutex remains throughout.
    ASSERT_TRUE(third.create("test.closed"));
    second.close();
    std::thread([&] { EXPECT_EQ(third.lock(0), DQ_WAIT_TIMEOUT); }).join();
    EXPECT_EQ(third.unlock(), 1); // same thread, another handle on the same mutex
}

} // namespace
