#include "osal/CMySwitchHandler.h"

#include "osal/CDQEvent.h"
#include "osal/CDQSwitcherLow.h"
#include "osal/CDQThread.h"

#include <cstdio>

CMySwitchHandler::CMySwitchHandler(Callback callback, QObject* receiver)
    : callback_(callback)
    , receiver_(receiver)
    , handOver_(new CDQEvent)
    , setter_(new CDQEvent)
    , handOverThread_(new CDQThread)
{
    handOver_->create(kSwitchHandOverEventName, false);
    setter_->create(kSwitchHandOverEventName, false);
}

CMySwitchHandler::~CMySwitchHandler()
{
    // onRequested joined every hand-over thread, so nothing uses setter_ any more.
    delete handOverThread_;
    delete setter_;
    delete handOver_;
}

void CMySwitchHandler::setHandOverEvent()
{
    handOver_->set();
}

void CMySwitchHandler::onStopRequested()
{
    handOver_->set();
}

void CMySwitchHandler::onAcquired()
{
    report(kCodeAcquired);
}

void CMySwitchHandler::onRequested()
{
    handOver_->reset();
    report(kCodeRequested);
    if (!handOverThread_->start(&CMySwitchHandler::handOverThreadProc, setter_))
        setter_->set(); // no thread: hand over at once instead of waiting for ever
    handOver_->wait(DQ_INFINITE);
    // The wait may have been released by the GUI thread or by stop() before the hand-over
    // thread ran; it must be done with setter_ before this handler can be deleted.
    handOverThread_->join(DQ_INFINITE);
    handOverThread_->close();
}

void CMySwitchHandler::afterRelease()
{
    report(kCodeReleased);
}

std::uint32_t CMySwitchHandler::handOverThreadProc(void* event)
{
    std::fputs("will set.\n", stderr);
    if (event)
        static_cast<CDQEvent*>(event)->set();
    std::fputs("did set.\n", stderr);
    return 0;
}

void CMySwitchHandler::report(int code)
{
    if (callback_)
        callback_(code, receiver_);
}
