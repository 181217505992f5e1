/*
 * Builds the device message for a command or a blob and passes it to the output thread, either
 * into its queue or as a blocking write. False means the message could not be built, memory ran
 * out or the output refused it.
 */
#include "memapi/device/MidiSysExEncoder.h"

#include <new>
#include <vector>

#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"

namespace qb::mem {

MidiSysExEncoder::MidiSysExEncoder(IUsbBulkPort* port, const WorkerOptions& options)
    : out_(std::make_unique<OutThread>(port, options))
{
}

MidiSysExEncoder::~MidiSysExEncoder() = default;

bool MidiSysExEncoder::sendCommand(uint32_t type, const void* payload, int32_t length, bool async)
{
    try {
        std::vector<uint8_t> message;
        if (!sysex::buildCommandMessage(type, payload, length, message))
            return false;
        // A blocking write needs both async false and a type that follows the caller's choice; the
        // other types are queued regardless.
        return send(message.data(), message.size(), async || !sysex::commandFollowsCallerWriteMode(type));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool MidiSysExEncoder::sendRawBlob(const uint8_t* blob, uint32_t length, uint32_t mode)
{
    std::lock_guard guard(blobLock_);
    try {
        std::vector<uint8_t> message;
        if (!sysex::buildBulkDump(blob, length, mode, message))
            return false;
        // Raw dumps are queued, whichever way the caller sends its commands.
        return send(message.data(), message.size(), true);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool MidiSysExEncoder::send(const uint8_t* bytes, size_t length, bool async)
{
    return async ? out_->queueMessage(bytes, length) : out_->writeBlocking(bytes, length);
}

} // namespace qb::mem
