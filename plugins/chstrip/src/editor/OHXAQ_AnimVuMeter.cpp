#include "chstrip/editor/OHXAQ_AnimVuMeter.h"

#include "chstrip/ChStripMeters.h"

namespace qb::chstrip {

OHXAQ_AnimVuMeter::OHXAQ_AnimVuMeter(OGuiEditor* editor, const ORect& rect, int32_t type)
    : OAnimVuMeter(editor, rect, type)
    , type_(type)
{
}

int32_t OHXAQ_AnimVuMeter::frameOf(float value, int32_t) const
{
    const auto device = int32_t(meterToPlain(value, 0.0f, 0.0f));
    switch (type_) {
    case kGainReduction:
        // The device reports a gain (8190 = no reduction), never 0: 0 is no reading yet (or a
        // meter faded out), which shows nothing rather than the deepest reduction.
        return device == 0 ? 0 : 36 - findTextIndex36(device);
    case kLeft:
    case kRight:
        return findMeterStepIndex(device);
    default:
        return 0;
    }
}

} // namespace qb::chstrip
