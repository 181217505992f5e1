#pragma once
// The device-linked parameter storage of every amp model: the model's address map (BYPASS at
// device address 87), the four meter parameters and their device meters, and the effect type
// the model reports. Everything else is the framework's; threads as OJ7QParameterStorage.

#include <cstdint>
#include <vector>

#include "ampsim/AmpModel.h"
#include "framework/OJ7QParameterStorage.h"

namespace qb::ampsim {

class OTKHeritageStorage : public OJ7QParameterStorage {
public:
    // Sets the address map, reads it from the device (none yet) and installs the meters.
    explicit OTKHeritageStorage(AmpModel model);

    // CLEAN 5, CRUNCH 6, LEAD 7, DRIVE 8.
    int32_t getEffectTypeId() override;
    // 32, 34, 36, 38 for meters 0..3; kNoAddress for any other index.
    uint16_t meterToDeviceMeter(int32_t i) const override;

    AmpModel getModel() const { return model_; }

private:
    AmpModel model_;
    std::vector<AddressMapEntry> map_; // with the end entry
};

} // namespace qb::ampsim
