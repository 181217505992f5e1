/*
 * Forwards event calls to an implementation that the factory makes at construction and the
 * destructor deletes. The pointer may be null after a failed allocation, so each call tests it
 * first: the int and bool calls then return 0 or false, and close does nothing.
 */
#include "osal/CDQEvent.h"

#include "osal/CDQFactory.h"
#include "osal/CEventImp.h"

CDQEvent::CDQEvent()
    : imp_(CDQFactory().createEventImp())
{
}

CDQEvent::~CDQEvent()
{
    delete imp_;
}

bool CDQEvent::create(const char* name, bool manualReset)
{
    return imp_ && imp_->create(name, manualReset);
}

bool CDQEvent::open(const char* name)
{
    return imp_ && imp_->open(name);
}

void CDQEvent::close()
{
    if (imp_)
        imp_->close();
}

int CDQEvent::set()
{
    return imp_ ? imp_->set() : 0;
}

int CDQEvent::reset()
{
    return imp_ ? imp_->reset() : 0;
}

std::uint32_t CDQEvent::wait(std::uint32_t ms)
{
    return imp_ ? imp_->wait(ms) : DQ_WAIT_FAILED; // no implementation: never signalled
}

int CDQEvent::signal()
{
    return imp_ ? imp_->signal() : 0;
}

bool CDQEvent::waitSignaled(std::uint32_t ms)
{
    return imp_ && imp_->waitSignaled(ms);
}
