// The output thread: collects finished messages and writes them to the driver's port in
// joined asynchronous blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "memapi/device/DeferredRelease.h"
#include "memapi/device/IntervalThread.h"
#include "memapi/device/WorkerOptions.h"

class IUsbBulkPort;

namespace qb::mem {

class DeviceClock;
class SendObserverThread;

class OutThread final : public IntervalThread {
public:
    static constexpr size_t kMaxBlock = 65536;
    static constexpr uint32_t kWaitStepMs = 20;
    // A blocking write waits at most this long in all for the outstanding block, the list
    // and its own write: a device that stopped reading must not hold its caller (often the
    // GUI thread, and the server's lock) for long.
    static constexpr uint32_t kBlockingWaitMs = 12 * kWaitStepMs;
    // How often a blocking write looks whether the output thread has written it, and how long
    // it waits at most for that thread to take it (a wait for the scheduler only: nothing is
    // in the driver when it is handed over).
    static constexpr uint32_t kHandOverStepMs = 1;
    static constexpr uint32_t kHandOverMs = 1000;
    static constexpr int kFlushSteps = 50; // final flush waits at most 1 s for the last block

    // port may be null (device closed); it is AddRef'ed while held. Creates and starts the
    // write-completion thread, registers it with the port, then starts the output thread
    // (not when the completion thread could not start).
    OutThread(IUsbBulkPort* port, const WorkerOptions& options);
    // Stops the thread; when a port is set, first writes what is pending and waits up to
    // 1 s for its completion; then discards the rest and drops the completion observer.
    ~OutThread() override;

    // Asynchronous hand-over: copies the message to the end of the list and wakes the
    // thread unless a block is outstanding. False only when the copy cannot be allocated.
    // [any-thread]
    bool queueMessage(const uint8_t* bytes, size_t length);
    // Blocking write: waits for the outstanding block and for the list to empty, then writes
    // synchronously, kBlockingWaitMs in all. The synchronous write is the output thread's, so
    // that a driver waiting for a device that stopped reading holds neither the caller nor
    // the output lock; without a started thread the caller writes. False without a port (at
    // once), when the outstanding block was still not taken at the end of the wait (the
    // device stopped reading; nothing is written), when the write was not done in time (it
    // may still reach the device), or when the port refuses. [client-thread]
    bool writeBlocking(const uint8_t* bytes, size_t length);
    // Replaces the port (null: device closed): the completion observer moves from the old
    // port to the new one, the busy flag is cleared, and pending output is written to the
    // new port. The old port is unregistered and released by `later`, which the caller runs
    // with no lock held (the removal waits out a driver callback). [any-thread]
    void setPort(IUsbBulkPort* port, DeferredRelease& later);
    // The same, letting go of the old port at once: for callers that hold no lock.
    void setPort(IUsbBulkPort* port);
    // While held nothing is written; releasing wakes the thread. [any-thread]
    void setHold(bool hold);

    // Writes a blocking write handed over first, then every pending byte in blocks of at most
    // kMaxBlock, back to back, unless held, empty or without a port; the output lock is not
    // held while the driver writes. A refused block drops all pending output. [output-thread]
    void run() override;

    // A write completed: clears busy and wakes the thread. [completion-thread]; without
    // started threads the owner calls it.
    void onWriteCompleted();

    // Why the completion thread, else the output thread, does not run though it was to: see
    // IntervalThread::startProblem. Empty when both run or none was asked for. [any-thread]
    std::string threadsProblem() const;

    // True on the output thread or its completion thread. [any-thread]
    bool ownsCurrentThread() const;

    // State for diagnostics and tests. [any-thread]
    size_t pendingBytes();
    bool busy();
    bool held();
    bool hasPort();

private:
    // A blocking write handed to the output thread; shared, as its caller may give up first.
    struct HandedWrite {
        std::vector<uint8_t> bytes;
        bool taken = false; // the output thread writes it
        bool done = false;
        bool accepted = false;
    };
    // The handed-over write, if any. [output-thread, lock held]
    void writeHandedOver(std::unique_lock<std::mutex>& guard);

    DeviceClock& clock_;
    SendObserverThread* sendObserver_ = nullptr;
    std::mutex outLock_; // the output lock: everything below
    IUsbBulkPort* port_ = nullptr;
    size_t pending_ = 0;
    bool busy_ = false; // a block is outstanding (until its completion)
    bool writing_ = false; // the output thread is inside the driver's write
    bool hold_ = false;
    std::deque<std::vector<uint8_t>> buffers_;
    std::shared_ptr<HandedWrite> handed_; // waiting for the output thread
    size_t headOffset_ = 0; // bytes of the first buffer already written
};

} // namespace qb::mem
