// The controls every input strip and the DAW strip share: mute and solo (their clicks go to
// the mute-and-solo model), pan knob and read-out, level fader and read-out, the name, and
// for inputs the reverb-send block. Input strips bind the input kinds on their device
// channel, the DAW strip the DAW kinds on device channel 0. GUI thread only.
#pragma once

#include "app/mixer/BaseStrip.h"

#include <cstdint>

namespace qb::app {

class DialController;
class FaderController;
class SendModule;
class SimpleToggleButtonController;
class StripLabel;
class TextSliderController;

class ChStripBase : public BaseStrip {
    Q_OBJECT
public:
    // An input strip at stripIndex.
    ChStripBase(QWidget* parent, int stripIndex, SetupData* setupData);
    // A strip with the given channel (the DAW strip: channel 4, device channel 0).
    ChStripBase(QWidget* parent, int stripIndex, int channel, int deviceChannel, SetupData* setupData);

    SimpleToggleButtonController* muteButton() const { return mute_; }
    SimpleToggleButtonController* soloButton() const { return solo_; }
    DialController* panKnob() const { return pan_; }
    TextSliderController* panReadOut() const { return panReadOut_; }
    FaderController* fader() const { return fader_; }
    TextSliderController* faderReadOut() const { return faderReadOut_; }
    SendModule* sendModule() const { return send_; }
    StripLabel* nameLabel() const { return name_; }

public Q_SLOTS:
    void slotMuteButtonClicked(bool checked);
    void slotSoloButtonClicked(bool checked);
    void slotFaderValueChanged(int value);
    void slotPanValueChanged(int value);
    void slotFaderDoubleClicked();
    void slotKnobMouseControlChanged(int mode);
    void slotSliderMouseControlChanged(int mode);

protected:
    // Binds the mix-dependent controls to their mix-1 kinds plus output on the strip's
    // device channel.
    void bindMix(int output);
    std::uint16_t muteKind_;
    std::uint16_t soloKind_;
    std::uint16_t panKind_;
    std::uint16_t levelKind_;

private:
    void build();

    SimpleToggleButtonController* mute_ = nullptr;
    SimpleToggleButtonController* solo_ = nullptr;
    SendModule* send_ = nullptr;
    DialController* pan_ = nullptr;
    TextSliderController* panReadOut_ = nullptr;
    FaderController* fader_ = nullptr;
    TextSliderController* faderReadOut_ = nullptr;
    StripLabel* name_ = nullptr;
};

} // namespace qb::app
