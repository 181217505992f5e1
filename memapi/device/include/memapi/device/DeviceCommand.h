// Device commands that clients queue for the device and the fields of their payloads.
#pragma once

#include <cstdint>

namespace memapi {

// Command types as clients pass them (u32 at every interface).
enum DeviceCommandType : uint32_t {
    kCmdParamChange = 0, // payload CommandParams
    kCmdStore = 1, // status request, item 1: the device stores and answers with its status
    kCmdSceneBlob = 2, // payload: scene blob bytes, length = byte count
    kCmdDumpRequestScene = 3,
    kCmdMeterStart = 4,
    kCmdMeterStop = 5,
    kCmdStatusRequest = 6, // status request, item 2
    kCmdMorphBlob = 7, // payload: morph-table blob bytes, length = byte count
    kCmdDumpRequestMorph = 8,
    kCmdVersionRequest = 9,
    kCmdParamRequest = 10, // payload CommandParams (address, channel)
    kCmdText = 11, // payload: text bytes, length = byte count
    kCmdDumpRequestAll = 12,
    kCmdStatusCommand = 13, // no payload; the value (0..127) is the length argument
    kCmdEffectInsert = 14, // payload CommandParams: channel, value = effect type, flags = insert point
    kCmdEffectRemove = 15, // payload CommandParams: channel, value = effect type
    kCmdCount
};

// Payload of the commands that address a parameter or a channel. Same layout as the
// client-side parameter command record: u16 address, u16 channel, i32 value, u16 flags
// (12 bytes with padding). Clients pass it as an untyped payload pointer.
struct CommandParams {
    uint16_t address;
    uint16_t channel; // 0xFFFF: every instance of the parameter's group
    int32_t value;
    uint16_t flags; // non-zero: the device applies the change as forced
};
static_assert(sizeof(CommandParams) == 12, "payload layout shared with clients");

// True for the types whose payload is a CommandParams.
constexpr bool commandHasParams(uint32_t type)
{
    return type == kCmdParamChange || type == kCmdParamRequest || type == kCmdEffectInsert
        || type == kCmdEffectRemove;
}

// True for the types whose payload is `length` bytes.
constexpr bool commandHasBytes(uint32_t type)
{
    return type == kCmdSceneBlob || type == kCmdMorphBlob || type == kCmdText;
}

constexpr bool commandIsBlob(uint32_t type)
{
    return type == kCmdSceneBlob || type == kCmdMorphBlob;
}

} // namespace memapi
