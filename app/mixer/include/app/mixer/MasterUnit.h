// The master strip of the monitor mix: meters, reverb send routing and the reverb editor
// button, reverb type, time and return, balance, mute and the red level fader, all on device
// channel 0. The reverb editor window belongs to the master effect manager: the owner
// connects reverbEditorRequested to it and its edit states back to slotEffectEditValueChanged.
// GUI thread only.
#pragma once

#include "app/mixer/BaseStrip.h"

#include <cstdint>

using UINT32 = quint32;

namespace qb::app {

class ChoiceBox;
class DialController;
class FaderController;
class MeterController;
class SimpleToggleButtonController;
class StripLabel;
class TextSliderController;
class ToggleButtonController;

class MasterUnit : public BaseStrip {
    Q_OBJECT
public:
    // Creating the unit writes FxRevType = 0 through its reverb-type selector.
    MasterUnit(QWidget* parent, SetupData* setupData);

    ToggleButtonController* sendButton() const { return send_; }
    ToggleButtonController* editorButton() const { return editor_; }
    ChoiceBox* reverbTypeSelector() const { return reverbType_; }
    DialController* reverbTimeKnob() const { return time_; }
    DialController* reverbReturnKnob() const { return return_; }
    TextSliderController* reverbReturnReadOut() const { return returnReadOut_; }
    DialController* balanceKnob() const { return balance_; }
    SimpleToggleButtonController* muteButton() const { return mute_; }
    FaderController* fader() const { return fader_; }
    TextSliderController* faderReadOut() const { return faderReadOut_; }

public Q_SLOTS:
    void slotFaderValueChanged(int value);
    void slotPanValueChanged(int value);
    void slotReverbReturnValueChanged(int value);
    void slotMuteButtonClicked(bool checked);
    void slotFaderDoubleClicked();
    void slotKnobMouseControlChanged(int mode);
    void slotSliderMouseControlChanged(int mode);
    void slotEffectButtonClicked(bool on);
    // The master effect manager's edit state of channel 6: 0 disabled, 1 enabled, 2 checked.
    void slotEffectEditValueChanged(int channel, int state);
    void slotReverbSendButtonClicked(bool checked);
    void updateReverbSendButton();
    void slotOutputChannelChanged(int output);

Q_SIGNALS:
    // The editor button asks the master effect manager to open (2) or close (1) the reverb
    // window of channel 6.
    void reverbEditorRequested(int channel, int state);

private:
    MeterController* left_;
    MeterController* right_;
    ToggleButtonController* send_;
    ToggleButtonController* editor_;
    ChoiceBox* reverbType_;
    DialController* time_;
    TextSliderController* timeReadOut_;
    DialController* return_;
    TextSliderController* returnReadOut_;
    DialController* balance_;
    TextSliderController* balanceReadOut_;
    SimpleToggleButtonController* mute_;
    FaderController* fader_;
    TextSliderController* faderReadOut_;
    StripLabel* name_;
};

} // namespace qb::app
