// The receive thread: cuts what the device sends into messages on the driver's thread and
// parses them on its own thread, every 50 ms or as soon as bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "memapi/device/IntervalThread.h"
#include "memapi/device/MidiSysExParser.h"
#include "memapi/device/SysExFramer.h"
#include "memapi/device/WorkerOptions.h"

namespace qb::mem {

class MidiReceiveThread final : public IntervalThread {
public:
    // The parser calls memory, meters and status (none owned; each must outlive this
    // object). Starts the thread unless options say otherwise.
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
    // Versions, status words and dumps beyond this many waiting bytes are dropped. Parameter
    // changes are never dropped: each is state the memory must not miss.
    static constexpr size_t kMaxQueuedOther = 8u << 20;

    // Copies complete messages of one delivery into the queue (an unfinished one is kept
    // for the next delivery) within the bounds above, and wakes the thread. Nothing once
    // stopping. [driver-thread]
    void queueData(const uint8_t* bytes, size_t length);

    // Parses queued messages oldest first until none is left or the thread stops.
    // [receive-thread]; without a started thread the owner calls it.
    void run() override;

    // Messages queued and not yet parsed, and the meter messages among them. [any-thread]
    size_t queueLength();
    size_t queuedMeters();

private:
    struct Queued {
        std::vector<uint8_t> bytes;
        MidiSysExParser::Kind kind = MidiSysExParser::Kind::Other;
    };
    // Adds one message within the bounds. [driver-thread, lock held]
    void pushBounded(std::vector<uint8_t>&& message);

    std::mutex framerLock_; // deliveries of two ports may overlap while a port is replaced
    SysExFramer framer_;
    std::deque<Queued> queue_; // guarded by lock(), as are the two counts below
    size_t meters_ = 0;
    size_t otherBytes_ = 0;
    MidiSysExParser parser_;
};

} // namespace qb::mem
