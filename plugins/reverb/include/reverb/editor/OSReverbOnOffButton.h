#pragma once
// The auto-zoom switch of the reverb graph (tag 1003): an on/off button drawn from a strip of
// two frames per reverb type that follows the graph's auto-zoom flag. The editor does not
// place one, so auto zoom keeps the stored setting. [main-thread]

#include <cstdint>

#include "gui/widgets/OButton.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbType.h"

class OBitmap;

namespace qb::reverb {

class OSReverbOnOffButton : public OAnimOnOffButton, public OSReverbType, public OSReverbZoomListener {
public:
    using OAnimOnOffButton::OAnimOnOffButton;

    void setSwitchStrip(OBitmap* bitmap, int32_t frameHeight);
    void setType(int32_t type) override;
    void zoomStepChanged(int32_t) override { }
    void autoZoomChanged(bool on) override { setOn(on); }

private:
    ReverbTypeStrip strip_;
};

} // namespace qb::reverb
