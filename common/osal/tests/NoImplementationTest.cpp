// When the platform object behind a kernel-object class cannot be allocated, every call
// reports failure: a lock that was never taken or a wait that never ended must not read as
// success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"
#include "osal/CDQThread.h"

namespace {
thread_local bool gRefuseNothrowNew = false;
}

// The classes make their implementation with new (std::nothrow); this thread can make it fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gRefuseNothrowNew)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace qb::test {
namespace {

template <class T> T* makeWithoutImplementation()
{
    gRefuseNothrowNew = true;
    T* object = new T();
    gRefuseNothrowNew = false;
    return object;
}

std::uint32_t quietProcedure(void*)
{
    return 0;
}

TEST(NoImplementation, EveryCallFails)
{
    CDQMutex* mutex = makeWithoutImplementation<CDQMutex>();
    EXPECT_EQ(mutex->implementation(), nullptr);
    EXPECT_FALSE(mutex->create(nullptr));
    EXPECT_EQ(mutex->lock(0), DQ_WAIT_FAILED);
    EXPECT_EQ(mutex->lock(DQ_INFINITE), DQ_WAIT_FAILED);
    EXPECT_FALSE(mutex->tryLock(0));
    EXPECT_EQ(mutex->unlock(), 0);
    delete mutex;

    CDQEvent* event = makeWithoutImplementation<CDQEvent>();
    EXPECT_FALSE(event->create(nullptr, true));
    EXPECT_EQ(event->set(), 0);
    EXPECT_EQ(event->wait(0), DQ_WAIT_FAILED);
    EXPECT_EQ(event->wait(DQ_INFINITE), DQ_WAIT_FAILED);
    EXPECT_FALSE(event->waitSignaled(0));
    delete event;

    CDQThread* thread = makeWithoutImplementation<CDQThread>();
    EXPECT_FALSE(thread->start(quietProcedure, nullptr));
    EXPECT_EQ(thread->wait(DQ_INFINITE), DQ_WAIT_FAILED);
    EXPECT_EQ(thread->getPriority(), DQ_THREAD_PRIORITY_ERROR);
    EXPECT_EQ(thread->setPriority(DQ_THREAD_PRIORITY_NORMAL), 0);
    delete thread;
}

} // namespace
} // namespace qb::test
