/*
 * Keeps the driver's callback from waiting on the output's lock: notify frees the block and wakes
 * this thread, whose run then calls onWriteCompleted, which takes that lock.
 */
#include "SendObserverThread.h"

#include "memapi/device/OutThread.h"

namespace qb::mem {

SendObserverThread::SendObserverThread(
    OutThread* out, bool startThread, std::function<void(const char*, bool)> onThreadState)
    : IntervalThread(-1, "SendOb", "the device link's write-completion thread", std::move(onThreadState))
    , out_(out)
{
    if (startThread)
        start();
}

SendObserverThread::~SendObserverThread()
{
    // Must happen here, while run is still this class's override and out_ still exists.
    stop();
}

void SendObserverThread::run()
{
    out_->onWriteCompleted();
}

HRESULT SendObserverThread::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_FAIL;
}

ULONG SendObserverThread::AddRef()
{
    return ++refs_;
}

ULONG SendObserverThread::Release()
{
    // Kept in a local because no member may be read after the delete.
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SendObserverThread::notify(uint32_t, uint32_t event, uintptr_t argument, void* block)
{
    if (event != kUsbEventWriteDone)
        return E_FAIL;
    if (argument != 0 && block != nullptr)
        CoTaskMemFree(block);
    wake();
    return S_OK;
}

} // namespace qb::mem
