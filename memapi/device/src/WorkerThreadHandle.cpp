/*
 * Starts a thread through CDQThread and owns it until stop(), which joins, unregisters and frees
 * it in that order. A failed start leaves thread_ null and does not enter the registry.
 */
#include "memapi/device/WorkerThreadHandle.h"

#include <cerrno>

#include "memapi/device/WorkerThreadRegistry.h"
#include "osal/CDQThread.h"

namespace qb::mem {

namespace {

// Maps -2 to 2 onto 1 to 5, so -1 gives 2; other values get the middle level, 3.
int levelOf(int priority)
{
    switch (priority) {
    case -2:
        return 1;
    case -1:
        return 2;
    case 1:
        return 4;
    case 2:
        return 5;
    default:
        return 3;
    }
}

} // namespace

WorkerThreadHandle::WorkerThreadHandle(DQThreadProc procedure, void* argument)
{
    auto thread = std::make_unique<CDQThread>();
    if (!thread->start(procedure, argument)) {
        // EAGAIN fills in for a zero errno, so a failed start leaves a nonzero error.
        error_ = errno != 0 ? errno : EAGAIN;
        return;
    }
    thread_ = std::move(thread);
    WorkerThreadRegistry::add(this);
    priorityLevel_ = levelOf(thread_->getPriority());
    running_ = true;
}

WorkerThreadHandle::~WorkerThreadHandle()
{
    stop();
}

void WorkerThreadHandle::join()
{
    if (running_ && thread_)
        thread_->wait(DQ_INFINITE);
    running_ = false;
}

void WorkerThreadHandle::stop()
{
    // Makes a repeated stop harmless, such as the destructor's after an explicit one.
    if (!thread_)
        return;
    join();
    WorkerThreadRegistry::remove(this);
    thread_.reset();
}

} // namespace qb::mem
