/*
 * Queues client commands and has one worker thread hand them in order to the encoder, which passes
 * them to the output. enqueue() copies the payload and either folds it into a waiting parameter
 * change or appends it, and run() takes commands off one at a time. sendImmediate() and the end of
 * a batch first wait until the queue is empty and no command is being handled. The queue,
 * inFlight_ and callers_ are shared under lock(), which is released while a command is handled.
 */
#include "memapi/device/CmdSendThread.h"

#include <cstring>
#include <new>

#include "memapi/device/DeviceClock.h"
#include "memapi/device/MidiSysExEncoder.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"

namespace qb::mem {

namespace {

// A waiting write to either of these two addresses stops mergePending() from moving a later change
// of the same channel ahead of it.
constexpr uint16_t kAddrChPairOnf = 0;
constexpr uint16_t kAddrFxRevType = 50;

// Any type but kCmdSceneBlob yields the morph table mode, so callers check commandIsBlob() first.
uint32_t blobMode(uint32_t type)
{
    return type == kCmdSceneBlob ? sysex::kDumpScene : sysex::kDumpMorphTable;
}

} // namespace

// If a thread fails to start, threadMissing_ makes waitUntilDrained() give up at once, as nothing
// would empty the queue.
CmdSendThread::CmdSendThread(IUsbBulkPort* port, WorkerOptions options)
    : IntervalThread(200, "Send", "the device link's command thread", options.onThreadState)
    , clock_(options.clock ? *options.clock : DeviceClock::system())
    , encoder_(std::make_unique<MidiSysExEncoder>(port, options))
{
    // A command thread whose output cannot write would only fill the output's list.
    if (options.startThreads)
        threadMissing_ = !output().threadsProblem().empty() || !start();
}

std::string CmdSendThread::threadsProblem()
{
    std::string problem = output().threadsProblem();
    return problem.empty() ? startProblem() : problem;
}

CmdSendThread::~CmdSendThread()
{
    stop();
    {
        // stop() has joined the worker, but a caller already past the stopping() check may still
        // append; once callers_ is 0, the loop below sees its command too.
        std::unique_lock guard(lock());
        callersLeft_.wait(guard, [this] { return callers_ == 0; });
    }
    // Whatever clients queued last still reaches the output, in order.
    for (;;) {
        DeviceCommand command;
        {
            std::lock_guard guard(lock());
            if (queue_.empty())
                break;
            command = std::move(queue_.front());
            queue_.pop_front();
        }
        handle(command, false);
    }
    encoder_.reset();
}

OutThread& CmdSendThread::output()
{
    return encoder_->output();
}

bool CmdSendThread::ownsCurrentThread()
{
    return onThisThread() || output().ownsCurrentThread();
}

CmdSendThread::CallerScope::CallerScope(CmdSendThread& owner)
    : owner_(owner)
{
    std::lock_guard guard(owner_.lock());
    ++owner_.callers_;
}

CmdSendThread::CallerScope::~CallerScope()
{
    // Notified under the lock: the destructor cannot finish before this call has left.
    std::lock_guard guard(owner_.lock());
    if (--owner_.callers_ == 0)
        owner_.callersLeft_.notify_all();
}

std::optional<DeviceCommand> CmdSendThread::makeCommand(uint32_t type, const void* payload, int32_t length)
{
    if (type >= kCmdCount)
        return std::nullopt;
    DeviceCommand command;
    command.type = type;
    command.length = length;
    // Parameters are copied at their full fixed size whatever length says, so the payload must
    // hold at least that many bytes. A type with neither parameters nor bytes carries just its
    // type and length.
    if (commandHasParams(type)) {
        if (!payload)
            return std::nullopt;
        std::memcpy(&command.params, payload, sizeof command.params);
    } else if (commandHasBytes(type)) {
        if (length < 0 || (length > 0 && !payload))
            return std::nullopt;
        const auto* bytes = static_cast<const uint8_t*>(payload);
        command.bytes.assign(bytes, bytes + length);
    }
    return command;
}

bool CmdSendThread::enqueue(uint32_t type, const void* payload, int32_t length, bool batch)
{
    CallerScope scope(*this);
    if (stopping())
        return false;
    std::optional<DeviceCommand> command;
    try {
        command = makeCommand(type, payload, length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!command)
        return false;

    // The hold comes before the queueing: run() also comes round every 200 ms without a wake and
    // could otherwise let the start of a batch out early.
    if (batch) {
        output().setHold(true);
        batch_ = true;
    }
    if (!mergePending(*command)) {
        std::lock_guard guard(lock());
        try {
            queue_.push_back(std::move(*command));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (batch)
        return true;

    wake();
    // With A and B queued as a batch and then C without the flag, C's call waits until all three
    // have been handled, then lifts the hold. It is lifted even when a stop cuts the wait short.
    if (!batch_)
        return true;
    // End of a batch: release the output once everything of the batch is in it.
    waitUntilDrained();
    output().setHold(false);
    batch_ = false;
    return true;
}

// Searches from the newest entry back and overwrites the waiting value where it stands. With
// address 7 = 1 and address 8 = 2 waiting on channel 1, a new 7 = 3 leaves 7 = 3, 8 = 2. False
// tells the caller to append.
bool CmdSendThread::mergePending(const DeviceCommand& command)
{
    const ParamCommandData& p = command.params;
    if (command.type != kCmdParamChange || p.address == kAddrChPairOnf)
        return false;
    std::lock_guard guard(lock());
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        // A blob, or an effect inserted or removed on any channel, rewrites parameters on the
        // device: a write moved ahead of it would be undone there.
        if (commandIsBlob(it->type) || it->type == kCmdEffectInsert || it->type == kCmdEffectRemove)
            return false;
        if (it->type != kCmdParamChange)
            continue;
        const ParamCommandData& q = it->params;
        if (q.channel == p.channel) {
            if (q.address == kAddrChPairOnf || q.address == kAddrFxRevType)
                return false;
            if (q.address == p.address) {
                it->params = p;
                return true;
            }
        } else if (q.address == p.address && (q.channel == kMemAllChannels || p.channel == kMemAllChannels)) {
            // A write to every instance and one to a single instance overlap: moving the
            // newer one ahead of the other would leave the device with the older value.
            return false;
        }
    }
    return false;
}

bool CmdSendThread::sendImmediate(uint32_t type, const void* payload, int32_t length)
{
    CallerScope scope(*this);
    std::optional<DeviceCommand> command;
    try {
        command = makeCommand(type, payload, length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!command || !waitUntilDrained())
        return false;
    const void* data
        = commandHasParams(type) ? static_cast<const void*>(&command->params) : command->bytes.data();
    // A blocking write happens on the caller's thread, if the type allows one. The raw dump below
    // is queued instead, so true then means accepted, not written.
    if (encoder_->sendCommand(type, data, command->length, false))
        return true;
    if (commandIsBlob(type))
        return encoder_->sendRawBlob(
            command->bytes.data(), static_cast<uint32_t>(command->bytes.size()), blobMode(type));
    return false;
}

// Polls once a millisecond. Not for the worker itself: inFlight_ is true while it handles a
// command, so the wait would last until a stop.
bool CmdSendThread::waitUntilDrained()
{
    for (;;) {
        {
            std::lock_guard guard(lock());
            if (stoppingLocked() || threadMissing_)
                return false;
            if (queue_.empty() && !inFlight_)
                return true;
        }
        clock_.sleepMs(1);
    }
}

void CmdSendThread::run()
{
    for (;;) {
        DeviceCommand command;
        {
            std::lock_guard guard(lock());
            if (stoppingLocked() || queue_.empty())
                return;
            command = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop, so waitUntilDrained() cannot find the queue
            // empty while this command is still on its way.
            inFlight_ = true;
        }
        handle(command, true);
        std::lock_guard guard(lock());
        inFlight_ = false;
    }
}

void CmdSendThread::handle(const DeviceCommand& command, bool pauseAfterBlob)
{
    const void* data = commandHasParams(command.type) ? static_cast<const void*>(&command.params)
                                                      : static_cast<const void*>(command.bytes.data());
    // When sendCommand() fails for a blob, its bytes are tried as a raw dump; any other command
    // that fails is dropped.
    if (!encoder_->sendCommand(command.type, data, command.length, true) && commandIsBlob(command.type))
        encoder_->sendRawBlob(
            command.bytes.data(), static_cast<uint32_t>(command.bytes.size()), blobMode(command.type));
    if (commandIsBlob(command.type) && pauseAfterBlob)
        clock_.sleepMs(kBlobPauseMs);
}

size_t CmdSendThread::queueLength()
{
    std::lock_guard guard(lock());
    return queue_.size();
}

std::vector<DeviceCommand> CmdSendThread::snapshot()
{
    std::lock_guard guard(lock());
    return { queue_.begin(), queue_.end() };
}

} // namespace qb::mem
