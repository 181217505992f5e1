#include "memapi/device/MidiReceiveThread.h"

#include <algorithm>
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
    meters_ = 0;
    otherBytes_ = 0;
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
            pushBounded(std::move(message));
            queued = true;
        });
    } catch (const std::bad_alloc&) {
        // What was queued before memory ran out is still parsed.
    }
    if (queued)
        wake();
}

void MidiReceiveThread::pushBounded(std::vector<uint8_t>&& message)
{
    using Kind = MidiSysExParser::Kind;
    const Kind kind = MidiSysExParser::kindOf(message.data(), message.size());
    if (kind == Kind::Meters && meters_ >= kMaxQueuedMeters) {
        const auto oldest = std::find_if(
            queue_.begin(), queue_.end(), [](const Queued& q) { return q.kind == Kind::Meters; });
        if (oldest != queue_.end()) {
            queue_.erase(oldest);
            --meters_;
        }
    }
    if (kind == Kind::Other && otherBytes_ + message.size() > kMaxQueuedOther)
        return;
    if (kind == Kind::Meters)
        ++meters_;
    if (kind == Kind::Other)
        otherBytes_ += message.size();
    queue_.push_back({ std::move(message), kind });
}

void MidiReceiveThread::run()
{
    for (;;) {
        Queued message;
        {
            std::lock_guard guard(lock());
            if (stoppingLocked() || queue_.empty())
                return;
            message = std::move(queue_.front());
            queue_.pop_front();
            if (message.kind == MidiSysExParser::Kind::Meters)
                --meters_;
            if (message.kind == MidiSysExParser::Kind::Other)
                otherBytes_ -= message.bytes.size();
        }
        parser_.handleMessage(message.bytes.data(), message.bytes.size());
    }
}

size_t MidiReceiveThread::queueLength()
{
    std::lock_guard guard(lock());
    return queue_.size();
}

size_t MidiReceiveThread::queuedMeters()
{
    std::lock_guard guard(lock());
    return meters_;
}

} // namespace qb::mem
