// The command thread: the queue of device commands that clients and the model service fill,
// merged per parameter and encoded oldest first into the output.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memapi/device/DeviceCommand.h"
#include "memapi/device/IntervalThread.h"
#include "memapi/device/WorkerOptions.h"

class IUsbBulkPort;

namespace qb::mem {

class DeviceClock;
class MidiSysExEncoder;
class OutThread;

// One queued command with its own copy of the payload.
struct DeviceCommand {
    uint32_t type = 0;
    int32_t length = 0; // byte count for 2, 7 and 11; the value for 13
    ParamCommandData params {}; // types 0, 10, 14 and 15
    std::vector<uint8_t> bytes; // types 2, 7 and 11
};

class CmdSendThread final : public IntervalThread {
public:
    static constexpr uint32_t kBlobPauseMs = 100; // the device digests a bulk dump

    // Creates the encoder with the output for port (may be null until the device opens),
    // which starts the completion and output threads; then starts the command thread. Where
    // one of them could not start, those after it are not started (threadsProblem()).
    explicit CmdSendThread(IUsbBulkPort* port, WorkerOptions options = {});
    // Stops the command thread, lets client calls still inside enqueue or sendImmediate
    // return (they give up), encodes every command still queued (without the pauses), then
    // destroys the encoder and the output.
    ~CmdSendThread() override;

    // Queues a command. Payload: a ParamCommandData for 0, 10, 14 and 15; `length` bytes for 2,
    // 7 and 11; none otherwise (copied before return). A parameter change merges with a
    // pending change of the same parameter. With batch true the output holds everything
    // until a later call with batch false has been encoded, so the batch leaves in one
    // write; that last call returns once the queue has drained. False (nothing queued) when
    // the thread is stopping, for an unknown type or a missing payload. [client-thread]
    bool enqueue(uint32_t type, const void* payload, int32_t length, bool batch);
    // Waits for the queue to drain, then sends the command at once with a blocking write
    // where the type allows it. False when stopping, for a bad command, or when the port
    // refuses or is missing. [client-thread]
    bool sendImmediate(uint32_t type, const void* payload, int32_t length);

    // Encodes queued commands oldest first until the queue is empty. [command-thread]
    void run() override;

    // Commands queued and not yet handed to the output. [any-thread]
    size_t queueLength();
    // Copy of the queued commands, oldest first (diagnostics, tests). [any-thread]
    std::vector<DeviceCommand> snapshot();

    // Why the completion, the output or the command thread (the first that failed) does not
    // run though it was to: see IntervalThread::startProblem. Empty when all three run or
    // none was asked for; the path is not whole otherwise. [any-thread]
    std::string threadsProblem();

    // True on the command thread or one of the output's threads. [any-thread]
    bool ownsCurrentThread();

    MidiSysExEncoder& encoder() { return *encoder_; }
    OutThread& output();

private:
    static std::optional<DeviceCommand> makeCommand(uint32_t type, const void* payload, int32_t length);
    // Merges a parameter change into a pending one; false when it must be queued.
    bool mergePending(const DeviceCommand& command);
    // Polls every 1 ms until no command is queued or being handed over; false when the
    // thread began to stop first, or could not be started (nothing would drain the queue).
    bool waitUntilDrained();
    void handle(const DeviceCommand& command, bool pauseAfterBlob);

    // Counts a client call for the destructor, which waits until none is inside.
    class CallerScope {
    public:
        explicit CallerScope(CmdSendThread& owner);
        ~CallerScope();

    private:
        CmdSendThread& owner_;
    };

    DeviceClock& clock_;
    std::unique_ptr<MidiSysExEncoder> encoder_;
    std::deque<DeviceCommand> queue_; // guarded by lock()
    bool inFlight_ = false; // a command taken off the queue is being encoded; lock()
    int callers_ = 0; // client calls inside enqueue or sendImmediate; lock()
    std::condition_variable callersLeft_;
    std::atomic<bool> batch_ { false };
    bool threadMissing_ = false; // asked to start, but this or an output thread could not be
};

} // namespace qb::mem
