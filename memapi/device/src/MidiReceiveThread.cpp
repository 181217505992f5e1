/*
 * Collects bytes from the device into whole messages and parses them on a worker thread, so the
 * thread that delivers the bytes does not wait for the parsing. queueData() feeds the framer,
 * pushBounded() sorts each message by kind and limits what may pile up, and run() hands the
 * messages to the parser. The queue, the index of waiting parameter changes and the two counters
 * describe the same messages, so they change together under lock().
 */
#include "memapi/device/MidiReceiveThread.h"

#include <algorithm>
#include <new>
#include <optional>

#include "memapi/model/ParamStatus.h"
#include "memapi/model/ParamTable.h"

namespace qb::mem {

namespace {

constexpr uint16_t kAllChannels = 0xFFFF;

// The place a parameter change writes, with its force flag, as one key; nullopt when the
// memory has no such place. The index of a plain value names nothing, so it is left out.
std::optional<uint64_t> changePlace(const MidiSysExParser::ParameterChange& c)
{
    // A write to all channels needs a descriptor with a non-zero group and is checked against
    // channel 0. Flags 4, address 50, channel 2 and index 0 give the key 0x0004003200020000; a
    // forced and a plain write to one place thus wait side by side.
    const ParamDescriptor* d = paramDescriptor(c.address);
    if (!d)
        return std::nullopt;
    uint32_t offset = 0;
    if (c.channel == kAllChannels ? d->group == 0 || placeOffset(*d, 0, c.index, offset) < 0
                                  : placeOffset(*d, c.channel, c.index, offset) < 0)
        return std::nullopt;
    const uint16_t index = isArray(*d) ? c.index : 0;
    return uint64_t(c.flags) << 48 | uint64_t(c.address) << 32 | uint64_t(c.channel) << 16 | index;
}

} // namespace

MidiReceiveThread::MidiReceiveThread(
    IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status, const WorkerOptions& options)
    : IntervalThread(50, "Receive", "the device link's receive thread", options.onThreadState)
    , parser_(memory, meters, status)
{
    // A failed start is not reported here: startProblem() tells the reason and retryStart() tries
    // again.
    if (options.startThreads)
        start();
}

MidiReceiveThread::~MidiReceiveThread()
{
    stop();
    std::lock_guard guard(lock());
    queue_.clear();
    changes_.clear();
    meters_ = 0;
    otherBytes_ = 0;
}

void MidiReceiveThread::queueData(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0 || stopping())
        return;
    bool queued = false;
    try {
        // Lock order is framerLock_, then lock(); the callback takes the second while the first is
        // held.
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
    if (kind == Kind::ParameterChange) {
        const auto change = MidiSysExParser::decodeParameterChange(message.data() + 2, message.size() - 2);
        const auto place = change ? changePlace(*change) : std::nullopt;
        if (!place)
            return;
        const auto waiting = changes_.find(*place);
        // The newer change joins the back instead of taking the old position: A = 1, B = 2, then A
        // = 3 leaves B = 2, A = 3. That keeps one waiting message per key.
        if (waiting != changes_.end()) {
            // The older value of this place would be overwritten anyway.
            queue_.erase(waiting->second);
            changes_.erase(waiting);
        }
        queue_.push_back({ std::move(message), kind, *place });
        changes_.emplace(*place, std::prev(queue_.end()));
        return;
    }
    // At the limit the oldest meter message makes way for the newest, while a message of kind
    // Other that would exceed its byte limit is itself dropped.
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
    // Counted before the move below, which takes the bytes out of message.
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
            // The counters and the index follow the pop under the same lock; a stale entry in
            // changes_ would point at a message that has left the queue.
            if (message.kind == MidiSysExParser::Kind::Meters)
                --meters_;
            if (message.kind == MidiSysExParser::Kind::Other)
                otherBytes_ -= message.bytes.size();
            if (message.kind == MidiSysExParser::Kind::ParameterChange)
                changes_.erase(message.place);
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

size_t MidiReceiveThread::queuedChanges()
{
    std::lock_guard guard(lock());
    return changes_.size();
}

} // namespace qb::mem
