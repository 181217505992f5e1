#include "memapi/device/OutThread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "SendObserverThread.h"
#include "memapi/device/DeviceClock.h"
#include "usb/IUsbBulk.h"

namespace qb::mem {

OutThread::OutThread(IUsbBulkPort* port, const WorkerOptions& options)
    : IntervalThread(20, "Out", "the device link's output thread", options.onThreadState)
    , clock_(options.clock ? *options.clock : DeviceClock::system())
{
    sendObserver_ = new SendObserverThread(this, options.startThreads, options.onThreadState);
    setPort(port);
    // Without its completion thread the output would wait for ever for its first block's end.
    if (options.startThreads && sendObserver_->startProblem().empty())
        start();
}

std::string OutThread::threadsProblem() const
{
    std::string problem = sendObserver_->startProblem();
    return problem.empty() ? startProblem() : problem;
}

OutThread::~OutThread()
{
    stop();
    // Nothing runs now but the completion thread: write what the client queued last, so a
    // final release right after a write does not lose it, and give the driver a moment.
    if (hasPort()) {
        {
            std::lock_guard guard(outLock_);
            hold_ = false;
        }
        run();
        for (int i = 0; i < kFlushSteps && busy(); ++i)
            clock_.sleepMs(kWaitStepMs);
    }
    sendObserver_->shutdown();
    {
        std::lock_guard guard(outLock_);
        buffers_.clear();
        pending_ = 0;
    }
    setPort(nullptr);
    sendObserver_->Release();
}

bool OutThread::ownsCurrentThread() const
{
    return onThisThread() || sendObserver_->onThisThread();
}

bool OutThread::queueMessage(const uint8_t* bytes, size_t length)
{
    std::lock_guard guard(outLock_);
    try {
        buffers_.emplace_back(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pending_ += length;
    if (!busy_)
        wake();
    return true;
}

bool OutThread::writeBlocking(const uint8_t* bytes, size_t length)
{
    // Without a port the waits below could only end in failure.
    if (!hasPort())
        return false;
    // The list still to go and the block the device has not finished are asked under one
    // lock: the output thread taking the list turns the one into the other.
    const auto waiting = [this] {
        std::lock_guard guard(outLock_);
        return busy_ || writing_ || pending_ > 0 || handed_;
    };
    // Handed over, the last step of the wait is the write's own.
    const bool handOver = threadStarted() && !ownsCurrentThread();
    const uint32_t queueWaitMs = handOver ? kBlockingWaitMs - kWaitStepMs : kBlockingWaitMs;
    uint32_t waited = 0;
    for (; waited < queueWaitMs && waiting(); waited += kWaitStepMs)
        clock_.sleepMs(kWaitStepMs);

    std::unique_lock guard(outLock_);
    // A block the device has not taken yet: it stopped reading, and a synchronous write
    // would wait behind that block in the driver.
    if (!port_ || busy_ || writing_ || handed_)
        return false;
    if (!handOver) {
        std::vector<uint8_t> copy(bytes, bytes + length);
        return port_->write(kUsbWriteSync, static_cast<uint32_t>(length), copy.data(), nullptr) >= 0;
    }
    // The driver's synchronous write waits seconds for a device that stopped reading, and
    // nothing shows beforehand that it did: the output thread writes, the caller waits only
    // as long as it may.
    auto write = std::make_shared<HandedWrite>();
    write->bytes.assign(bytes, bytes + length);
    handed_ = write;
    wake();
    uint32_t handing = 0;
    for (;;) {
        guard.unlock();
        clock_.sleepMs(kHandOverStepMs);
        guard.lock();
        if (write->done)
            return write->accepted;
        (write->taken ? waited : handing) += kHandOverStepMs;
        if (write->taken ? waited >= kBlockingWaitMs : handing >= kHandOverMs) {
            // Not taken yet: nothing is written. Taken: the driver still waits for the device.
            if (handed_ == write)
                handed_.reset();
            return false;
        }
    }
}

void OutThread::writeHandedOver(std::unique_lock<std::mutex>& guard)
{
    std::shared_ptr<HandedWrite> write = std::move(handed_);
    if (!write)
        return;
    if (!port_) {
        write->done = true; // refused: the device went meanwhile
        return;
    }
    IUsbBulkPort* port = port_;
    port->AddRef();
    write->taken = true;
    writing_ = true;
    guard.unlock();
    const HRESULT hr = port->write(
        kUsbWriteSync, static_cast<uint32_t>(write->bytes.size()), write->bytes.data(), nullptr);
    guard.lock();
    writing_ = false;
    port->Release();
    write->accepted = hr >= 0;
    write->done = true;
}

void OutThread::setPort(IUsbBulkPort* port)
{
    DeferredRelease later;
    setPort(port, later);
}

void OutThread::setPort(IUsbBulkPort* port, DeferredRelease& later)
{
    {
        std::lock_guard guard(outLock_);
        if (port == port_)
            return;
        if (IUsbBulkPort* old = port_) {
            // Completions of the old port no longer concern us; the driver frees their blocks.
            sendObserver_->AddRef();
            later.add([this, old, observer = sendObserver_] {
                // Taken again meanwhile (a driver may hand out the same port): its registration
                // belongs to the new use and must stand.
                auto current = [&] {
                    std::lock_guard again(outLock_);
                    return port_ == old;
                };
                if (!current()) {
                    old->setObserver(kUsbObserverRemove, observer);
                    if (current())
                        old->setObserver(kUsbPortObserveWriteDone, observer);
                }
                old->Release();
                observer->Release();
            });
        }
        port_ = port;
        // A block left outstanding on the old port must not hold back the new one.
        busy_ = false;
        if (port_) {
            port_->AddRef();
            port_->setObserver(kUsbPortObserveWriteDone, sendObserver_);
        }
    }
    wake();
}

void OutThread::setHold(bool hold)
{
    {
        std::lock_guard guard(outLock_);
        hold_ = hold;
    }
    if (!hold)
        wake();
}

void OutThread::run()
{
    std::unique_lock guard(outLock_);
    for (;;) {
        // Its caller waits for it, and the list it may overtake is held or was waited for.
        writeHandedOver(guard);
        if (hold_ || pending_ == 0 || !port_)
            return;
        const size_t size = std::min(pending_, kMaxBlock);
        auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(size));
        if (!block)
            return;
        size_t filled = 0;
        size_t consumed = 0; // whole buffers taken
        size_t offset = headOffset_;
        while (filled < size) {
            const std::vector<uint8_t>& buffer = buffers_[consumed];
            const size_t take = std::min(buffer.size() - offset, size - filled);
            std::memcpy(block + filled, buffer.data() + offset, take);
            filled += take;
            offset += take;
            if (offset == buffer.size()) {
                ++consumed;
                offset = 0;
            }
        }
        pending_ -= size;
        buffers_.erase(buffers_.begin(), buffers_.begin() + static_cast<std::ptrdiff_t>(consumed));
        headOffset_ = offset;
        // The driver's write may wait for a device that stopped reading: the lock is let go
        // meanwhile, so that clients asking for the state (a blocking write) are not held.
        IUsbBulkPort* port = port_;
        port->AddRef();
        busy_ = true;
        writing_ = true;
        guard.unlock();
        const HRESULT hr = port->write(kUsbWriteAsync, static_cast<uint32_t>(size), block, block);
        guard.lock();
        writing_ = false;
        port->Release();
        if (hr < 0 && hr != E_PENDING) {
            CoTaskMemFree(block);
            busy_ = false;
            // A refused block drops what was queued for that port; a port that came meanwhile
            // keeps what was queued since.
            if (port == port_) {
                buffers_.clear();
                headOffset_ = 0;
                pending_ = 0;
            }
            return;
        }
        // The block is the driver's now, and may already be freed; its completion clears busy.
    }
}

void OutThread::onWriteCompleted()
{
    {
        std::lock_guard guard(outLock_);
        busy_ = false;
    }
    wake();
}

size_t OutThread::pendingBytes()
{
    std::lock_guard guard(outLock_);
    return pending_;
}

bool OutThread::busy()
{
    std::lock_guard guard(outLock_);
    return busy_;
}

bool OutThread::held()
{
    std::lock_guard guard(outLock_);
    return hold_;
}

bool OutThread::hasPort()
{
    std::lock_guard guard(outLock_);
    return port_ != nullptr;
}

} // namespace qb::mem
