#include "memapi/device/OutThread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "SendObserverThread.h"
#include "memapi/IUsbBulk.h"
#include "memapi/device/DeviceClock.h"

namespace memapi {

OutThread::OutThread(IUsbBulkPort* port, const WorkerOptions& options)
    : IntervalThread(20, "Out", options.onThreadState)
    , m_clock(options.clock ? *options.clock : DeviceClock::system())
{
    m_sendObserver = new SendObserverThread(this, options.startThreads, options.onThreadState);
    setPort(port);
    if (options.startThreads)
        start();
}

OutThread::~OutThread()
{
    stop();
    // Nothing runs now but the completion thread: write what the client queued last, so a
    // final release right after a write does not lose it, and give the driver a moment.
    if (hasPort()) {
        {
            std::lock_guard guard(m_outLock);
            m_hold = false;
        }
        run();
        for (int i = 0; i < kFlushSteps && busy(); ++i)
            m_clock.sleepMs(kWaitStepMs);
    }
    m_sendObserver->shutdown();
    {
        std::lock_guard guard(m_outLock);
        m_buffers.clear();
        m_pending = 0;
        if (m_port) {
            m_port->setObserver(kUsbObserverRemove, m_sendObserver);
            m_port->Release();
            m_port = nullptr;
        }
    }
    m_sendObserver->Release();
}

bool OutThread::ownsCurrentThread() const
{
    return onThisThread() || m_sendObserver->onThisThread();
}

bool OutThread::queueMessage(const uint8_t* bytes, size_t length)
{
    std::lock_guard guard(m_outLock);
    try {
        m_buffers.emplace_back(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_pending += length;
    if (!m_busy)
        wake();
    return true;
}

bool OutThread::writeBlocking(const uint8_t* bytes, size_t length)
{
    // Without a port the waits below could only end in failure.
    if (!hasPort())
        return false;
    for (int i = 0; i < kWaitSteps && busy(); ++i)
        m_clock.sleepMs(kWaitStepMs);
    for (int i = 0; i < kWaitSteps && pendingBytes() > 0; ++i)
        m_clock.sleepMs(kWaitStepMs);

    std::lock_guard guard(m_outLock);
    if (!m_port)
        return false;
    std::vector<uint8_t> copy(bytes, bytes + length);
    return m_port->write(kUsbWriteSync, static_cast<uint32_t>(length), copy.data(), nullptr) >= 0;
}

void OutThread::setPort(IUsbBulkPort* port)
{
    {
        std::lock_guard guard(m_outLock);
        if (port == m_port)
            return;
        if (m_port) {
            // Completions of the old port no longer concern us; the driver frees their blocks.
            m_port->setObserver(kUsbObserverRemove, m_sendObserver);
            m_port->Release();
        }
        m_port = port;
        // A block left outstanding on the old port must not hold back the new one.
        m_busy = false;
        if (m_port) {
            m_port->AddRef();
            m_port->setObserver(kUsbPortObserveWriteDone, m_sendObserver);
        }
    }
    wake();
}

void OutThread::setHold(bool hold)
{
    {
        std::lock_guard guard(m_outLock);
        m_hold = hold;
    }
    if (!hold)
        wake();
}

void OutThread::run()
{
    std::lock_guard guard(m_outLock);
    if (m_hold || m_pending == 0 || !m_port)
        return;
    while (m_pending > 0) {
        const size_t size = std::min(m_pending, kMaxBlock);
        auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(size));
        if (!block)
            return;
        size_t filled = 0;
        size_t consumed = 0; // whole buffers taken
        size_t offset = m_headOffset;
        while (filled < size) {
            const std::vector<uint8_t>& buffer = m_buffers[consumed];
            const size_t take = std::min(buffer.size() - offset, size - filled);
            std::memcpy(block + filled, buffer.data() + offset, take);
            filled += take;
            offset += take;
            if (offset == buffer.size()) {
                ++consumed;
                offset = 0;
            }
        }
        const HRESULT hr = m_port->write(kUsbWriteAsync, static_cast<uint32_t>(size), block, block);
        if (hr < 0 && hr != E_PENDING) {
            CoTaskMemFree(block);
            m_buffers.clear();
            m_headOffset = 0;
            m_pending = 0;
            return;
        }
        // The block is the driver's now, and may already be freed.
        m_busy = true;
        m_pending -= size;
        m_buffers.erase(m_buffers.begin(), m_buffers.begin() + static_cast<std::ptrdiff_t>(consumed));
        m_headOffset = offset;
    }
}

void OutThread::onWriteCompleted()
{
    {
        std::lock_guard guard(m_outLock);
        m_busy = false;
    }
    wake();
}

size_t OutThread::pendingBytes()
{
    std::lock_guard guard(m_outLock);
    return m_pending;
}

bool OutThread::busy()
{
    std::lock_guard guard(m_outLock);
    return m_busy;
}

bool OutThread::held()
{
    std::lock_guard guard(m_outLock);
    return m_hold;
}

bool OutThread::hasPort()
{
    std::lock_guard guard(m_outLock);
    return m_port != nullptr;
}

} // namespace memapi
