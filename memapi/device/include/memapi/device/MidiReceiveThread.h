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

    // Copies complete messages of one delivery into the queue (an unfinished one is kept
    // for the next delivery) and wakes the thread. Nothing once stopping. [driver-thread]
    void queueData(const uint8_t* bytes, size_t length);

    // Parses queued messages oldest first until none is left or the thread stops.
    // [receive-thread]; without a started thread the owner calls it.
    void run() override;

    // Messages queued and not yet parsed. [any-thread]
    size_t queueLength();

private:
    std::mutex framerLock_; // deliveries of two ports may overlap while a port is replaced
    SysExFramer framer_;
    std::deque<std::vector<uint8_t>> queue_; // guarded by lock()
    MidiSysExParser parser_;
};

} // namespace qb::mem
