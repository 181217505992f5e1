#include "SendObserverThread.h"

#include "memapi/device/OutThread.h"

namespace memapi {

SendObserverThread::SendObserverThread(
    OutThread* out, bool startThread, std::function<void(const char*, bool)> onThreadState)
    : IntervalThread(-1, "SendOb", std::move(onThreadState))
    , m_out(out)
{
    if (startThread)
        start();
}

SendObserverThread::~SendObserverThread()
{
    stop();
}

void SendObserverThread::run()
{
    m_out->onWriteCompleted();
}

HRESULT SendObserverThread::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_FAIL;
}

ULONG SendObserverThread::AddRef()
{
    return ++m_refs;
}

ULONG SendObserverThread::Release()
{
    const ULONG left = --m_refs;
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

} // namespace memapi
