// Lines on the simulator's control socket are outside input.
#include "devsim/ControlCommand.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    qb::devsim::parseControlLine(std::string_view(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
