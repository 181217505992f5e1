#include "osal/CDQMutex.h"

#include "osal/CDQFactory.h"
#include "osal/CMutexImp.h"

CDQMutex::CDQMutex() : m_imp(CDQFactory().createMutexImp()) {}

CDQMutex::~CDQMutex() { delete m_imp; }

bool CDQMutex::create(const char* name) { return m_imp && m_imp->create(name); }

bool CDQMutex::open(const char* name) { return m_imp && m_imp->open(name); }

void CDQMutex::close()
{
    if (m_imp)
        m_imp->close();
}

std::uint32_t CDQMutex::lock(std::uint32_t ms) { return m_imp ? m_imp->lock(ms) : 0; }

int CDQMutex::unlock() { return m_imp ? m_imp->unlock() : 0; }

bool CDQMutex::tryLock(std::uint32_t ms) { return m_imp && m_imp->tryLock(ms); }

CMutexImp* CDQMutex::implementation() { return m_imp; }
