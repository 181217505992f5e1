// What the device path needs to know of each client command type (MemCommandType).
#pragma once

#include <cstdint>

#include "memapi/IQBMemAPI.h"

namespace qb::mem {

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
