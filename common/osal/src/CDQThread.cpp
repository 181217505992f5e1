#include "osal/CDQThread.h"

#include "osal/CDQFactory.h"
#include "osal/CThreadImp.h"

CDQThread::CDQThread() : m_imp(CDQFactory().createThreadImp()) {}

CDQThread::~CDQThread() { delete m_imp; }

bool CDQThread::start(DQThreadProc procedure, void* parameter) { return m_imp && m_imp->start(procedure, parameter); }

void CDQThread::close()
{
    if (m_imp)
        m_imp->close();
}

std::uint32_t CDQThread::wait(std::uint32_t ms) { return m_imp ? m_imp->wait(ms) : 0; }

int CDQThread::setPriority(int priority) { return m_imp ? m_imp->setPriority(priority) : 0; }

int CDQThread::getPriority() { return m_imp ? m_imp->getPriority() : 0; }

int CDQThread::terminate() { return m_imp ? m_imp->terminate() : 0; }

int CDQThread::getExitCode(std::uint32_t* code) { return m_imp ? m_imp->getExitCode(code) : 0; }

std::uint32_t CDQThread::threadId() { return m_imp ? m_imp->threadId() : 0; }

bool CDQThread::join(std::uint32_t ms) { return m_imp && m_imp->join(ms); }
