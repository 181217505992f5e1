#pragma once
// The DRIVE module's plug-in core: the amp core running the DRIVE engine.

#include "ampsim/AmpModel.h"
#include "ampsim/AmpPluginCore.h"
#include "ampsim/VstTKHeritageDrive.h"

namespace qb::ampsim {

struct TKHeritageDriveModel {
    using Engine = VstTKHeritageDrive;
    static constexpr AmpModel kModel = AmpModel::kDrive;
};

using TKHeritageDriveImp = AmpCoreImp<VstTKHeritageDrive>;
using TKHeritageDrive = AmpPluginCore<TKHeritageDriveModel>;

// The BYPASS parameter lies past the engine's plug-in controls (AMP TYPE .. OUTPUT).
static_assert(ampModel(AmpModel::kDrive).bypassIndex == VstTKHeritageDrive::kOutput + 1);

} // namespace qb::ampsim
