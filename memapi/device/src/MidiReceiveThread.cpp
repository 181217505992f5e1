#include "memapi/device/MidiReceiveThread.h"

#include <new>

namespace qb::mem {

MidiReceiveThread::MidiReceiveThread(
    IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status, const WorkerOptions& options)
    : IntervalThread(50, "Receive", options.onThreadState)
    , parser_(memory, meters, status)
{
    if (options.startThreads)
        start();
}

MidiReceiveThread::~MidiReceiveThread()
{
    stop();
    std::lock_guard guard(lock());
    queue_.clear();
}

void MidiReceiveThread::queueData(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0 || stopping())
        return;
    bool queued = false;
    try {
        std::lock_guard framing(framerLock_);
        framer_.feed(bytes, length, [&](std::vector<uint8_t>&& message) {
            std::lock_guard guard(lock());
            if (stoppingLocked())
                return;
            queue_.push_back(std::move(message));
            queued = true;
        });
    } catch (const std::bad_alloc&) {
        // What was queued before memory ran out is still parsed.
    }
    if (queued)
        wake();
}

void MidiReceiveThread::run()
{
    for (;;) {
        std::vector<uint8_t> message;
        {
            std::lock_guard guard(lock());
            if (stoppingLocked() || queue_.empty())
                return;
            message = std::move(queue_.front());
            queue_.pop_front();
        }
        parser_.handleMessage(message.data(), message.size());
    }
}

size_t MidiReceiveThread::queueLength()
{
    std::lock_guard guard(lock());
    return queue_.size();
}

} // namespace qb::mem
