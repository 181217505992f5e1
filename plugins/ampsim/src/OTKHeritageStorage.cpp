/*
 * Supplies one amp model's parameter storage with its address map, effect type and meter numbers.
 */
#include "ampsim/OTKHeritageStorage.h"

#include "ampsim/AmpParameters.h"

namespace qb::ampsim {

OTKHeritageStorage::OTKHeritageStorage(AmpModel model)
    : model_(model)
{
    for (const AmpAddress& pair : ampParameters(model).addressMap)
        map_.push_back({ pair.index, pair.address });
    // Adds the end mark only where the model's list lacks it; an empty list becomes the mark
    // alone.
    if (map_.empty() || map_.back().index != ::kAddressMapEnd)
        map_.push_back({ ::kAddressMapEnd, 0 });
    // The map must be complete here, since a later push_back could move the data behind this
    // pointer.
    setAddressMap(map_.data());
    readAllFromDevice();
    const auto meters = ampMeterParameters();
    setMeterParameters(meters.data(), int32_t(meters.size()));
}

int32_t OTKHeritageStorage::getEffectTypeId()
{
    return ampParameters(model_).effectTypeId;
}

uint16_t OTKHeritageStorage::meterToDeviceMeter(int32_t i) const
{
    const int32_t meter = ampsim::meterToDeviceMeter(i);
    return meter < 0 ? kNoAddress : uint16_t(meter);
}

} // namespace qb::ampsim
