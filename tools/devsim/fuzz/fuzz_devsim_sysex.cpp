// What the device receives from the drivers is outside input to the simulator: arbitrary byte
// deliveries go through the splitter and the request parser, and bulk dumps into the memory.
// An odd first byte feeds the rest straight to the blob reader, which checksummed dumps
// would rarely reach.
#include "devsim/DeviceMemory.h"
#include "devsim/DumpBlob.h"
#include "devsim/SysExCodec.h"
#include "devsim/SysExSplitter.h"

#include <cstdint>
#include <span>

using namespace qb::devsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static DeviceMemory* memory = new DeviceMemory;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        static const char* const names[] = { "CurrentScene", "MorphingTable", "All" };
        readChunkBlob(memory->model(), rest, names[(data[0] >> 1) % 3]);
        return 0;
    }
    SysExSplitter splitter(4096);
    // The first byte also cuts the input in two deliveries, as the driver may.
    const std::size_t cut = rest.empty() ? 0 : data[0] % rest.size();
    for (const auto part : { rest.first(cut), rest.subspan(cut) })
        splitter.feed(part, [](std::span<const std::uint8_t> message) {
            const auto request = parseRequest(message);
            if (request && request->kind == RequestKind::BulkDump)
                memory->loadDump(request->mode, request->payload);
        });
    return 0;
}
