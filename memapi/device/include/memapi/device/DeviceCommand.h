// Device commands that clients queue for the device.
#pragma once

#include <cstdint>

#include "memapi/IQBMemAPI.h"

namespace qb::mem {

// Command types as clients pass them (u32 at every interface).
enum DeviceCommandType : uint32_t {
    kCmdParamChange = 0, // payload ParamCommandData
    kCmdStore = 1, // status request, item 1: the device stores and answers with its status
    kCmdSceneBlob = 2, // payload: scene blob bytes, length = byte count
    kCmdDumpRequestScene = 3,
    kCmdMeterStart = 4,
    kCmdMeterStop = 5,
    kCmdStatusRequest = 6, // status request, item 2
    kCmdMorphBlob = 7, // payload: morph-table blob bytes, length = byte count
    kCmdDumpRequestMorph = 8,
    kCmdVersionRequest = 9,
    kCmdParamRequest = 10, // payload ParamCommandData (address, channel)
    kCmdText = 11, // payload: text bytes, length = byte count
    kCmdDumpRequestAll = 12,
    kCmdStatusCommand = 13, // no payload; the value (0..127) is the length argument
    kCmdEffectInsert = 14, // payload ParamCommandData: channel, value = effect type, flags = insert point
    kCmdEffectRemove = 15, // payload ParamCommandData: channel, value = effect type
    kCmdCount
};

// True for the types whose payload is a ParamCommandData.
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

} // namespace qb::mem
