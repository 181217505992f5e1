// Drives the model with arbitrary write and effect sequences, as a device or client could send
// them, and checks that the image never leaves the parameters' ranges.
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qb::mem;

namespace {

constexpr std::size_t kOpSize = 7;

std::uint16_t channelOf(std::uint8_t b)
{
    return b == 0xFF ? 0xFFFF : static_cast<std::uint16_t>(b % 40);
}

void checkRanges(const ParamMemoryModel& m)
{
    for (const ParamDescriptor& d : paramTable()) {
        for (std::uint16_t j = 0; j < instanceCount(d); ++j) {
            for (std::uint16_t k = 0; k < elementCount(d); ++k) {
                std::int32_t v = 0;
                if (m.getValue(d.address, j, k, v) < 0)
                    std::abort();
                // Morph-set bytes hold 8-bit text and read back signed.
                const bool rawByte = d.address == MorphSystemId || d.address == MorphSystemName;
                if (!rawByte && (v < d.min || v > d.max)) {
                    std::fprintf(stderr, "%s[%u][%u] = %d outside %d..%d\n", d.name, j, k, v, d.min, d.max);
                    std::abort();
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParamMemoryImage image;
    ParamMemoryModel& m = image.model();
    // Long inputs add nothing the rules do not already see in a few hundred operations.
    size = std::min(size, kOpSize * 256);
    for (std::size_t at = 0; at + kOpSize <= size; at += kOpSize) {
        const std::uint8_t* op = data + at;
        const auto value = static_cast<std::int32_t>(static_cast<std::int16_t>(op[4] | (op[5] << 8)));
        const auto address = static_cast<std::uint16_t>(op[1] % 170); // a few beyond the table
        const ParamDescriptor* d = paramDescriptor(address);
        WriteMarks marks;
        switch (op[0] % 6) {
        case 0:
        case 1:
            if (d) {
                std::int32_t v = value;
                m.writeValue(op[6] & 7, WriteModeInterface, op[3], v, *d, channelOf(op[2]), &marks);
            }
            break;
        case 2:
            m.insertEffect(op[1] % 3, op[2] % 5, op[3] % 3, WriteModeInterface);
            break;
        case 3:
            m.removeEffect(op[1] % 3, op[2] % 5, WriteModeInterface);
            break;
        case 4:
            if (d)
                m.writeSceneValue(op[3], value, *d, channelOf(op[2]), marks);
            break;
        case 5:
            if (d)
                m.writeMorphTableValue(op[3], value, *d, channelOf(op[2]), marks);
            break;
        }
        if (op[6] & 0x80)
            m.clearMarks();
    }
    checkRanges(m);
    return 0;
}
