#include "osal/CDQEvent.h"

#include "osal/CDQFactory.h"
#include "osal/CEventImp.h"

CDQEvent::CDQEvent() : m_imp(CDQFactory().createEventImp()) {}

CDQEvent::~CDQEvent() { delete m_imp; }

bool CDQEvent::create(const char* name, bool manualReset) { return m_imp && m_imp->create(name, manualReset); }

bool CDQEvent::open(const char* name) { return m_imp && m_imp->open(name); }

void CDQEvent::close()
{
    if (m_imp)
        m_imp->close();
}

int CDQEvent::set() { return m_imp ? m_imp->set() : 0; }

int CDQEvent::reset() { return m_imp ? m_imp->reset() : 0; }

std::uint32_t CDQEvent::wait(std::uint32_t ms) { return m_imp ? m_imp->wait(ms) : 0; }

int CDQEvent::signal() { return m_imp ? m_imp->signal() : 0; }

bool CDQEvent::waitSignaled(std::uint32_t ms) { return m_imp && m_imp->waitSignaled(ms); }
