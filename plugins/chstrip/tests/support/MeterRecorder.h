#pragma once
// An effect that only records the meter values its core publishes.

#include <array>
#include <cstdint>

#include "framework/OOldEffect.h"

namespace qb::test {

class MeterRecorder : public OOldEffect {
public:
    MeterRecorder();

    void pushMeterValue(int32_t index, float value) override;

    // Last value per meter (-1 = never published) and the number of pushes per meter.
    std::array<float, 4> last { -1.0f, -1.0f, -1.0f, -1.0f };
    std::array<int32_t, 4> pushes {};
};

} // namespace qb::test
