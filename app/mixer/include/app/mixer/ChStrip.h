// An input strip: the shared strip controls plus the input-type icon, high-pass and phase
// buttons, the effect insert-point selector, its meter, the effect module and the
// phantom-power indicator. It follows the output (mix), the reverb-send routing and the
// device's effect patches. GUI thread only.
#pragma once

#include "app/mixer/ChStripBase.h"

using UINT32 = quint32;

namespace qb::app {

class ChoiceBox;
class EffectModule;
class MeterController;
class P48VModule;
class StripLabel;
class ToggleButtonController;

class ChStrip : public ChStripBase {
    Q_OBJECT
public:
    ChStrip(QWidget* parent, int stripIndex, SetupData* setupData);

    // Second strip of a unit: linked hides its effect module and takes the first strip's
    // insert point and effect type; unlinked shows the module again.
    void linkChanged(bool linked);

    ToggleButtonController* hpfButton() const { return hpf_; }
    ToggleButtonController* phaseButton() const { return phase_; }
    ChoiceBox* insertSelector() const { return insertSelector_; }
    MeterController* meter() const { return meter_; }
    EffectModule* effectModule() const { return effectModule_; }
    P48VModule* p48v() const { return p48v_; }

public Q_SLOTS:
    void slotOutputChannelChanged(int output);
    void slotUpdateReverbSend();
    void slotUpdateEffectInsertPoint(int channel, int point);
    void slotEffectInsertPointChanged(int point);
    void slotChFxInsPrePatchChanged(UINT32 value);
    void slotChFxInsPostPatchChanged(UINT32 value);
    void slotChGtrFxInsPrePatchChanged(UINT32 value);
    void slotChGtrFxInsPostPatchChanged(UINT32 value);

private:
    // The patch of one insert point changed: the module looks again; a set patch shows its
    // point and, for the channel strip, the type.
    void patchChanged(UINT32 value, int point, bool guitar);
    void showInsertPoint(int point);

    StripLabel* icon_ = nullptr;
    ToggleButtonController* hpf_ = nullptr;
    ToggleButtonController* phase_ = nullptr;
    ChoiceBox* insertSelector_ = nullptr;
    MeterController* meter_ = nullptr;
    EffectModule* effectModule_ = nullptr;
    P48VModule* p48v_ = nullptr;
};

} // namespace qb::app
