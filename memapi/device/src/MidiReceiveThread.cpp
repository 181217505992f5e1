#include "memapi/device/MidiReceiveThread.h"

#include <new>

namespace memapi {

MidiReceiveThread::MidiReceiveThread(
    IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status, const WorkerOptions& options)
    : IntervalThread(50, "Receive", options.onThreadState)
    , m_parser(memory, meters, status)
{
    if (options.startThreads)
        start();
}

MidiReceiveThread::~MidiReceiveThread()
{
    stop();
    std::lock_guard guard(lock());
    m_queue.clear();
}

void MidiReceiveThread::queueData(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0 || stopping())
        return;
    bool queued = false;
    try {
        std::lock_guard framing(m_framerLock);
        m_framer.feed(bytes, length, [&](std::vector<uint8_t>&& message) {
            std::lock_guard guard(lock());
            if (stoppingLocked())
                return;
            m_queue.push_back(std::move(message));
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
            if (stoppingLocked() || m_queue.empty())
                return;
            message = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_parser.handleMessage(message.data(), message.size());
    }
}

size_t MidiReceiveThread::queueLength()
{
    std::lock_guard guard(lock());
    return m_queue.size();
}

} // namespace memapi
