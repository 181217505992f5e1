/*
 * Forwards thread calls to an implementation that the factory makes and the destructor deletes.
 * Without one, a start fails and the other calls return their failure values.
 */
#include "osal/CDQThread.h"

#include "osal/CDQFactory.h"
#include "osal/CThreadImp.h"

#include <cerrno>

CDQThread::CDQThread()
    : imp_(CDQFactory().createThreadImp())
{
}

CDQThread::~CDQThread()
{
    delete imp_;
}

bool CDQThread::start(DQThreadProc procedure, void* parameter)
{
    if (!imp_) {
        // CDQSwitcherLow builds its message from errno after a failed start, so the failed
        // allocation has to leave a reason there.
        errno = ENOMEM;
        return false;
    }
    return imp_->start(procedure, parameter);
}

void CDQThread::close()
{
    if (imp_)
        imp_->close();
}

std::uint32_t CDQThread::wait(std::uint32_t ms)
{
    return imp_ ? imp_->wait(ms) : DQ_WAIT_FAILED; // no implementation: no thread ran
}

int CDQThread::setPriority(int priority)
{
    return imp_ ? imp_->setPriority(priority) : 0;
}

int CDQThread::getPriority()
{
    return imp_ ? imp_->getPriority() : DQ_THREAD_PRIORITY_ERROR;
}

int CDQThread::terminate()
{
    return imp_ ? imp_->terminate() : 0;
}

int CDQThread::getExitCode(std::uint32_t* code)
{
    // A return of 0 for want of an implementation leaves *code unwritten.
    return imp_ ? imp_->getExitCode(code) : 0;
}

std::uint32_t CDQThread::threadId()
{
    return imp_ ? imp_->threadId() : 0;
}

bool CDQThread::join(std::uint32_t ms)
{
    return imp_ && imp_->join(ms);
}
