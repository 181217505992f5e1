#include "support/MeterRecorder.h"

#include "framework/FrameworkGlobals.h"

namespace qb::test {

MeterRecorder::MeterRecorder()
    : OOldEffect(nullptr)
{
    // The effect base releases the framework when it goes.
    FrameworkGlobals::acquire();
}

void MeterRecorder::pushMeterValue(int32_t index, float value)
{
    if (index >= 0 && index < int32_t(last.size())) {
        last[index] = value;
        ++pushes[index];
    }
}

} // namespace qb::test
