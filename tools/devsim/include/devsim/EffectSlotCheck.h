// The device's guard around its effect slots. The slot bookkeeping of the parameter model
// assumes a well-formed slot layout; outside input (a bulk dump, a direct write of an insert
// parameter) can break that layout, and an effect insertion over a broken layout writes past
// the model's slot tables. The device therefore never lets a broken layout stand.
#pragma once

#include "memapi/model/ParamMemoryModel.h"

namespace qb::devsim {

// True when the insert parameters describe a layout the device itself can reach: pairs agree,
// each channel holds at most one strip at one point, strips sit packed from slot 1 with the
// stereo pairs first (even channel below odd), at most one guitar effect on an unpaired
// channel without a strip within the four DSP units, and no effect at 176.4 or 192 kHz.
bool effectSlotsConsistent(const mem::ParamMemoryModel& model);

// Removes every effect by zeroing the sixteen insert parameters (the layout with no effects).
void clearEffectSlots(mem::ParamMemoryModel& model);

} // namespace qb::devsim
