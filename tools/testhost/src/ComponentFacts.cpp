/*
 * Reads a component's bus layout and saved state into plain containers.
 */
#include "testhost/ComponentFacts.h"

#include "sdk/base/String.h"
#include "testhost/MemoryStream.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

std::vector<std::string> busNames(IComponent* component, MediaType type, BusDirection dir)
{
    std::vector<std::string> out;
    for (int32 i = 0; i < component->getBusCount(type, dir); ++i) {
        BusInfo info {};
        component->getBusInfo(type, dir, i, info);
        String name(info.name);
        name.toMultiByte();
        // The entry is the name, a slash and the channel count, so a two-channel bus named Main
        // becomes "Main/2".
        out.push_back(std::string(name.narrowText()) + "/" + std::to_string(info.channelCount));
    }
    return out;
}

std::vector<uint8> componentState(IComponent* component)
{
    auto stream = make<MemoryStream>();
    // A refused getState gives an empty vector, whatever the component had written before it
    // failed.
    if (component->getState(stream.get()) != kResultOk)
        return {};
    return stream->bytes();
}

} // namespace qb::testhost
