#include "StandInBuild.h"

#include "ampsim/AmpBuild.h"
#include "chstrip/ChStripClassData.h"
#include "reverb/ReverbBuild.h"

namespace qb::fxeditors {
namespace {

QBClassId fromWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    QBClassId id {};
    const uint32_t words[] = { w1, w2, w3, w4 };
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = uint8_t(words[i / 4] >> (24 - 8 * (i % 4)));
    return id;
}

QBClassId fromGuid(const GUID& g)
{
    return fromWords(g.Data1, uint32_t(g.Data2) << 16 | g.Data3,
        uint32_t(g.Data4[0]) << 24 | uint32_t(g.Data4[1]) << 16 | uint32_t(g.Data4[2]) << 8 | g.Data4[3],
        uint32_t(g.Data4[4]) << 24 | uint32_t(g.Data4[5]) << 16 | uint32_t(g.Data4[6]) << 8 | g.Data4[7]);
}

std::vector<int> range(int first, int last, std::vector<int> head = {})
{
    for (int a = first; a <= last; ++a)
        head.push_back(a);
    return head;
}

StandInBuild channelStrip()
{
    QBClassId stereo = fromGuid(chstrip::chStripClassData(false).processorId);
    QBClassId mono = fromGuid(chstrip::chStripClassData(true).processorId);
    return { "Ch.Strip", Family::kChannelEffect, 0, -1, range(27, 48), stereo, { stereo, mono } };
}

StandInBuild amp(int model)
{
    static const char* const names[] = { "Clean", "Crunch", "Lead", "Drive" };
    const auto& id = ampsim::ampBuild(ampsim::AmpModel(model)).processorId;
    QBClassId classId = fromWords(id.w1, id.w2, id.w3, id.w4);
    // The bypass (87) and the model's own block of 18 parameters.
    return { names[model], Family::kChannelEffect, 1, model, range(89 + 18 * model, 106 + 18 * model, { 87 }),
        classId, { classId } };
}

StandInBuild reverb(int type)
{
    static const char* const names[] = { "Hall", "Room", "Plate" };
    const auto& id = reverb::reverbBuild(reverb::ReverbType(type)).processorId;
    QBClassId classId = fromWords(id.w1, id.w2, id.w3, id.w4);
    // The reverb's parameters without its type (50), which picks the editor.
    return { names[type], Family::kReverb, type, -1, range(51, 61, { 49 }), classId, { classId } };
}

} // namespace

const StandInBuild& standInBuild(int index)
{
    static const std::vector<StandInBuild> builds
        = { channelStrip(), amp(0), amp(1), amp(2), amp(3), reverb(0), reverb(1), reverb(2) };
    return builds[size_t(index < 0 || index >= int(builds.size()) ? 0 : index)];
}

} // namespace qb::fxeditors
