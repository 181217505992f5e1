// Recognises the messages of the device and turns them into effects on the server:
// parameter changes written through IQBMemAPI, bulk dumps loaded as scene or whole-memory
// blobs, meter values and status reports handed to the model service's fan-out.
//
// Every message whose decoded fields hold a byte of 0x80 or more, or that is cut short, is
// dropped without a report. Not thread-safe: the receive thread is its only caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "memapi/IQBMemAPI.h"

namespace qb::mem {

class MidiSysExParser {
public:
    // All three may be null (their messages are then dropped); none is owned, and each must
    // outlive the parser.
    MidiSysExParser(IQBMemAPI* memory, IMeterObserver* meters, IStatusObserver* status);

    // One complete message, 0xF0 to 0xF7. Drops what does not start with 0xF0 and the
    // device's manufacturer id; hands device messages to parseMessage and everything else
    // to parseBulkDump.
    void handleMessage(const uint8_t* bytes, size_t length);

    // p starts at the status byte (after 0xF0 and the manufacturer id); n counts up to and
    // including the closing 0xF7. Versions (category 0), parameter changes (1), meters (2)
    // and the status word (3); anything else is ignored.
    void parseMessage(const uint8_t* p, size_t n);
    // Same arguments. A bulk dump of mode 1 loads a scene (setCurrentScene, send mode 0),
    // mode 3 the whole memory (setAllData). False for anything else, a bad count or
    // checksum, or a refused load.
    bool parseBulkDump(const uint8_t* p, size_t n);

    // What a complete message is, judged by its header alone (for the receive queue).
    enum class Kind { Meters, ParameterChange, Other };
    static Kind kindOf(const uint8_t* bytes, size_t length);

    // A parameter change as the memory takes it: flags 0, or the force flag for sub-category
    // 3; index 0 unless sub-category 2 names one.
    struct ParameterChange {
        uint16_t address;
        uint16_t channel;
        uint16_t index;
        uint16_t flags;
        int32_t value;
    };
    // The change a category-1 message carries (same arguments as parseMessage); nullopt for
    // another sub-category, a byte of 0x80 or more in a field, a field above 16 bits, or a
    // length other than the form's (nothing may pad a change).
    static std::optional<ParameterChange> decodeParameterChange(const uint8_t* p, size_t n);

    // Three 7-bit bytes as ((b0 << 7 | b1) << 7) | b2; false when a byte is 0x80 or more.
    static bool decode21(const uint8_t* b, uint32_t& out);
    // The inverse of the five-byte 32-bit encoding; false when a byte is 0x80 or more.
    static bool decode32(const uint8_t* b, uint32_t& out);

private:
    void parseVersions(const uint8_t* data, size_t length);
    void parseMeters(const uint8_t* data, size_t length);
    void parseStatus(const uint8_t* data, size_t length);

    IQBMemAPI* const memory_;
    IMeterObserver* const meters_;
    IStatusObserver* const status_;
};

} // namespace qb::mem
