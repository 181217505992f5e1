// Turns device commands into system-exclusive messages and hands them to the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "memapi/device/WorkerOptions.h"

class IUsbBulkPort;

namespace qb::mem {

class OutThread;

class MidiSysExEncoder {
public:
    // Creates the output (and its completion thread) for port, which may be null.
    MidiSysExEncoder(IUsbBulkPort* port, const WorkerOptions& options);
    // Destroys the output (see ~OutThread).
    ~MidiSysExEncoder();

    // Builds the message of one command and hands it over: asynchronously, or as a blocking
    // write when async is false and the command allows it (types 0, 4, 5, 13; the others are
    // always asynchronous). False for the blobs (2, 7: use sendRawBlob), unknown types, a
    // missing payload, a value that does not fit its byte, no memory, or a refused blocking
    // write. [command-thread or client-thread]
    bool sendCommand(uint32_t type, const void* payload, int32_t length, bool async);
    // Frames a blob as a bulk dump of the mode (1 scene, 2 morph table) and hands it to the
    // output asynchronously. False for no blob, length 0 or a blob too long for the framing.
    bool sendRawBlob(const uint8_t* blob, uint32_t length, uint32_t mode);
    // Hands one finished message over (copied). [any-thread]
    bool send(const uint8_t* bytes, size_t length, bool async);

    OutThread& output() { return *out_; }

private:
    std::unique_ptr<OutThread> out_;
    std::mutex blobLock_; // one bulk dump at a time
};

} // namespace qb::mem
