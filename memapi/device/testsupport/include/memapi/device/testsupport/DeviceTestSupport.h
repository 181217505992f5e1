// Small helpers shared by the tests of the device path and of the server over it.
#pragma once

#include <cstdint>
#include <vector>

#include "memapi/device/DeviceCommand.h"
#include "memapi/device/SysExMessages.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

// The 19-byte parameter-change message of (address, channel, value), flags 0.
inline std::vector<uint8_t> paramMessage(uint16_t address, uint16_t channel, int32_t value)
{
    const ParamCommandData data { address, channel, value, 0 };
    std::vector<uint8_t> m;
    sysex::buildCommandMessage(kCmdParamChange, &data, 0, m);
    return m;
}

} // namespace qb::test
