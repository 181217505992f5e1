#include "memapi/device/WorkerThreadHandle.h"

#include "memapi/device/WorkerThreadRegistry.h"
#include "osal/CDQThread.h"

namespace memapi {

namespace {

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
    if (!thread->start(procedure, argument))
        return;
    m_thread = std::move(thread);
    WorkerThreadRegistry::add(this);
    m_priorityLevel = levelOf(m_thread->getPriority());
    m_running = true;
}

WorkerThreadHandle::~WorkerThreadHandle()
{
    stop();
}

void WorkerThreadHandle::join()
{
    if (m_running && m_thread)
        m_thread->wait(DQ_INFINITE);
    m_running = false;
}

void WorkerThreadHandle::stop()
{
    if (!m_thread)
        return;
    join();
    WorkerThreadRegistry::remove(this);
    m_thread.reset();
}

} // namespace memapi
