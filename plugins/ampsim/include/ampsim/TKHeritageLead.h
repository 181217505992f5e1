#pragma once
// The LEAD module's plug-in core: the amp core running the LEAD engine.

#include "ampsim/AmpModel.h"
#include "ampsim/AmpPluginCore.h"
#include "ampsim/VstTKHeritageLead.h"

namespace qb::ampsim {

struct TKHeritageLeadModel {
    using Engine = VstTKHeritageLead;
    static constexpr AmpModel kModel = AmpModel::kLead;
};

using TKHeritageLeadImp = AmpCoreImp<VstTKHeritageLead>;
using TKHeritageLead = AmpPluginCore<TKHeritageLeadModel>;

// The BYPASS parameter lies past the engine's plug-in controls (TYPE .. OUTPUT).
static_assert(ampModel(AmpModel::kLead).bypassIndex == VstTKHeritageLead::kOutput + 1);

} // namespace qb::ampsim
