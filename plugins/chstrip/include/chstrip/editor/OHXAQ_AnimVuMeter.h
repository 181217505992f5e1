#pragma once
// A meter of the channel strip: the compressor's gain reduction (type 0) or an output level
// (types 1 and 2), whose frame is the device meter value's step on its scale: 36 - the
// gain-reduction text index (frame 0 for the value 0, no reading), or the level text index.
// [main-thread]

#include <cstdint>

#include "gui/widgets/OVuMeter.h"

namespace qb::chstrip {

class OHXAQ_AnimVuMeter : public OAnimVuMeter {
public:
    enum Type : int32_t { kGainReduction = 0, kLeft = 1, kRight = 2 };

    OHXAQ_AnimVuMeter(OGuiEditor* editor, const ORect& rect, int32_t type);

    int32_t getType() const { return type_; }
    // The frame of a meter value (0..1, the meter parameter's normalized value).
    int32_t frameOf(float value, int32_t count) const override;

private:
    int32_t type_;
};

} // namespace qb::chstrip
