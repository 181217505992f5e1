// The receive thread: cuts what the device sends into messages on the driver's thread and
// parses them on its own thread, every 50 ms or as soon as bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "memapi/device/IntervalThread.h"
#include "memapi/device/MidiSysExParser.h"
#include "memapi/device/SysExFramer.h"
#include "memapi/device/WorkerOptions.h"

namespace qb::mem {

class MidiReceiveThread final : public IntervalThread {
public:
    // The parser calls memory, meters and status (none owned; each must outlive this
    // object). Starts the thread unless options say otherwise (startProblem() says why it
    // could not).
    MidiReceiveThread(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status,
        const WorkerOptions& options = {});
    // Stops the thread, then drops every message still queued.
    ~MidiReceiveThread() override;

    // Stops the thread for good: no message is parsed afterwards and queueData does
    // nothing. Never from the receive thread itself. [any-thread]
    void shutdown() { stop(); }

    // At most this many meter messages wait: a newer one replaces the oldest, since only the
    // latest levels matter to a slow observer.
    static constexpr size_t kMaxQueuedMeters = 8;
    // Versions, status words and dumps beyond this many waiting bytes are dropped.
    static constexpr size_t kMaxQueuedOther = 8u << 20;
    // Parameter changes are state the memory must not miss, so none is dropped for room:
    // a change replaces the one still waiting for the same place (and force), and moves to
    // the end of the queue. The latest value of every place thus arrives, in order, while
    // what waits stays bounded by the places the memory has. A change the memory has no
    // place for, or that is not exactly of its form, is refused.

    // Copies complete messages of one delivery into the queue (an unfinished one is kept
    // for the next delivery) within the bounds above, and wakes the thread. Nothing once
    // stopping. [driver-thread]
    void queueData(const uint8_t* bytes, size_t length);

    // Parses queued messages oldest first until none is left or the thread stops.
    // [receive-thread]; without a started thread the owner calls it.
    void run() override;

    // Messages queued and not yet parsed, and the meter and parameter-change messages among
    // them. [any-thread]
    size_t queueLength();
    size_t queuedMeters();
    size_t queuedChanges();

private:
    struct Queued {
        std::vector<uint8_t> bytes;
        MidiSysExParser::Kind kind = MidiSysExParser::Kind::Other;
        uint64_t place = 0; // of a parameter change: see changePlace
    };
    using Queue = std::list<Queued>;
    // Adds one message within the bounds. [driver-thread, lock held]
    void pushBounded(std::vector<uint8_t>&& message);

    std::mutex framerLock_; // deliveries of two ports may overlap while a port is replaced
    SysExFramer framer_;
    Queue queue_; // guarded by lock(), as are the members below
    std::unordered_map<uint64_t, Queue::iterator> changes_; // the waiting change of each place
    size_t meters_ = 0;
    size_t otherBytes_ = 0;
    MidiSysExParser parser_;
};

} // namespace qb::mem
