// The effect block of an input strip: the on/off button, the edit button that opens the
// effect's editor window, and the effect-type menu ("Ch.Strip" alone while the strip is
// linked). All of its own state changes happen with the controls' signals blocked; the
// effect manager decides and reports back. GUI thread only.
#pragma once

#include "app/mixer/BaseStrip.h"

#include <QPoint>
#include <QRect>
#include <QString>

using UINT32 = quint32;

namespace qb::app {

class ChoiceBox;
class ToggleButtonController;

class EffectModule : public BaseStrip {
    Q_OBJECT
public:
    // At geometry for strip; background: a non-empty path fills the module with that image.
    // The buttons sit at origin and 22 pixels right of it, the menu 26 pixels below it.
    EffectModule(QWidget* parent, const QRect& geometry, int strip, SetupData* setupData,
        const QString& background, QPoint origin);

    // Refills the type menu: "Ch.Strip" only while paired, else the five types; the current
    // entry stays when it still exists, else the first. No signal.
    void fillTypeMenu(bool paired);
    void updateChannel() override;

    ToggleButtonController* onOffButton() const { return onOff_; }
    ToggleButtonController* editButton() const { return edit_; }
    ChoiceBox* typeMenu() const { return typeMenu_; }

public Q_SLOTS:
    void slotOnOffBtnClicked(bool toggle);
    void slotEditBtnClicked(bool toggle);
    void slotEffectTypeSelected(int type);
    void slotEffectOnOffValueChanged(int strip, bool on);
    void slotEffectEditValueChanged(int strip, int buttonStatus);
    void slotUpdateChFxType(int strip, int type);
    void slotChFxInsPrePatchChanged(UINT32 value);
    void slotChFxInsPostPatchChanged(UINT32 value);

protected:
    void customEvent(QEvent* event) override;

private:
    void refreshOnOff();
    void refresh();
    void selectType(int type);
    int currentType() const;

    ToggleButtonController* onOff_;
    ToggleButtonController* edit_;
    ChoiceBox* typeMenu_;
};

} // namespace qb::app
