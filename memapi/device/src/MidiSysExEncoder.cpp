#include "memapi/device/MidiSysExEncoder.h"

#include <new>
#include <vector>

#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"

namespace memapi {

MidiSysExEncoder::MidiSysExEncoder(IUsbBulkPort* port, const WorkerOptions& options)
    : m_out(std::make_unique<OutThread>(port, options))
{
}

MidiSysExEncoder::~MidiSysExEncoder() = default;

bool MidiSysExEncoder::sendCommand(uint32_t type, const void* payload, int32_t length, bool async)
{
    try {
        std::vector<uint8_t> message;
        if (!sysex::buildCommandMessage(type, payload, length, message))
            return false;
        return send(message.data(), message.size(), async || !sysex::commandFollowsCallerWriteMode(type));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool MidiSysExEncoder::sendRawBlob(const uint8_t* blob, uint32_t length, uint32_t mode)
{
    std::lock_guard guard(m_blobLock);
    try {
        std::vector<uint8_t> message;
        if (!sysex::buildBulkDump(blob, length, mode, message))
            return false;
        return send(message.data(), message.size(), true);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool MidiSysExEncoder::send(const uint8_t* bytes, size_t length, bool async)
{
    return async ? m_out->queueMessage(bytes, length) : m_out->writeBlocking(bytes, length);
}

} // namespace memapi
