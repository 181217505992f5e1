/*
 * Describes audio and event buses to the host: a derived getInfo sets the channel count, then the
 * base one adds name, type and flags.
 */
#include "sdk/vst/Bus.h"

#include <bit>

namespace Kolvarden::Vst {

Bus::Bus(const TChar* name, BusType busType, int32 flags)
    : name_(name ? name : u"")
    , busType_(busType)
    , flags_(flags)
{
}

bool Bus::getInfo(BusInfo& info)
{
    String name(name_);
    for (auto& c : info.name)
        c = 0;
    name.copyWideTo(info.name, 128);
    info.busType = busType_;
    info.flags = uint32(flags_);
    return true;
}

AudioBus::AudioBus(const TChar* name, BusType busType, int32 flags, SpeakerArrangement arrangement)
    : Bus(name, busType, flags)
    , arrangement_(arrangement)
{
}

bool AudioBus::getInfo(BusInfo& info)
{
    // One bit per speaker: an arrangement of 0x3 has two bits set, so two channels.
    info.channelCount = std::popcount(arrangement_);
    return Bus::getInfo(info);
}

EventBus::EventBus(const TChar* name, BusType busType, int32 flags, int32 channelCount)
    : Bus(name, busType, flags)
    , channelCount_(channelCount)
{
}

bool EventBus::getInfo(BusInfo& info)
{
    info.channelCount = channelCount_;
    return Bus::getInfo(info);
}

Bus* BusList::busAt(int32 index)
{
    return at(index).get();
}

// Takes ownership even on failure: after a null result the caller must not touch or release the
// bus.
Bus* BusList::append(Bus* bus)
{
    if (!bus)
        return nullptr;
    if (!add(IPtr<Bus>::adopt(bus)))
        return nullptr; // the temporary released the bus
    return bus;
}

} // namespace Kolvarden::Vst
