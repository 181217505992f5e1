/*
 * Builds the master strip and ties its controls to device parameters. A knob or fader and its
 * read-out are bound to the same address, so both stand for one value. When the output changes,
 * the per-output controls are rebound by adding the output number to a base address, while reverb
 * type and time stay on their one address. The slots add what binding does not cover: writes with
 * Alt held, the routing of the reverb send, and requests to open or close the reverb editor.
 */
#include "app/mixer/MasterUnit.h"

#include "app/areas/NotificationController.h"
#include "app/console/CDial.h"
#include "app/console/DialController.h"
#include "app/console/FaderController.h"
#include "app/console/LabelController.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "app/mixer/IgnoreMouseWidget.h"
#include "app/mixer/MeterController.h"
#include "app/mixer/StripStyle.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

namespace {

// Identifies this strip in editor requests and filters the state reports that come back.
constexpr int kMasterChannel = 6;
constexpr int kDefaultLevel = 103;

} // namespace

MasterUnit::MasterUnit(QWidget* parent, SetupData* setupData)
    : BaseStrip(parent, 0, kMasterChannel, 0, setupData)
{
    // Without setup data both api and model are null; the strip is still built, but its meters
    // register with no service and it follows no setup changes.
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    const QString lit = QStringLiteral(":/images/qb_318_meter_led_on.png");
    IModelService* model = setupData_ ? setupData_->modelService() : nullptr;
    const QFont font = stripFont(this);

    // The two meters use neighbouring pairs of one batch: index 6 reads values 12 and 13, index 7
    // reads 14 and 15.
    left_ = new MeterController(this, QPoint(25, 20), lit, QString(), 0);
    left_->setMeter(6, model);
    right_ = new MeterController(this, QPoint(41, 20), lit, QString(), 0);
    right_->setMeter(7, model);
    send_ = new ToggleButtonController(
        this, QPoint(12, 106), QStringLiteral(":/images/qb_btn_send.png"), false);
    editor_
        = new ToggleButtonController(this, QPoint(34, 106), QStringLiteral(":/images/qb_btn_e.png"), true);

    reverbType_ = createStripSelector(this, QRect(12, 132, 43, 11), font);
    for (const char* name : { "HALL", "ROOM", "PLATE" })
        reverbType_->addItem(QString::fromLatin1(name));
    reverbType_->bindParameter(mem::FxRevType, 0, api);
    reverbType_->show();
    // Nothing is current yet (the bound value comes later): this writes HALL to the device.
    reverbType_->setCurrentIndex(0, true);

    // Created before the knob, so it lies beneath it and catches presses that just miss. Here 35
    // by 35 pixels around a 25 by 25 knob leave a margin of 5 on each side.
    new IgnoreMouseWidget(this, QRect(1, 153, 35, 35), QColor());
    time_ = new DialController(this, QRect(6, 158, 25, 25), QStringLiteral(":/images/qb_knob_s_wh.png"));
    styleKnob(time_, 0, 69, 150, QStringLiteral("Reverb Time"));
    time_->bindParameter(mem::FxRevTime, 0, api);
    timeReadOut_ = new TextSliderController(this, QRect(1, 189, 32, 10));
    styleReadOut(timeReadOut_, QColor(60, 60, 60), 0, 69);
    timeReadOut_->bindParameter(mem::FxRevTime, 0, api);
    new IgnoreMouseWidget(this, QRect(34, 153, 35, 35), QColor());
    return_ = new DialController(this, QRect(39, 158, 25, 25), QStringLiteral(":/images/qb_knob_s_wh.png"));
    styleKnob(return_, 0, 127, 150, QStringLiteral("Reverb Return"));
    return_->bindParameter(mem::FxRevBus1Level, 0, api);
    returnReadOut_ = new TextSliderController(this, QRect(34, 189, 32, 10));
    styleReadOut(returnReadOut_, QColor(60, 60, 60), 0, 127);
    returnReadOut_->bindParameter(mem::FxRevBus1Level, 0, api);
    new IgnoreMouseWidget(this, QRect(15, 203, 40, 40), QColor());
    balance_ = new DialController(this, QRect(21, 209, 28, 28), QStringLiteral(":/images/qb_knob_wh.png"));
    styleKnob(balance_, -16, 16, 90, QStringLiteral("Pan"));
    balance_->bindParameter(mem::MasterMixBus1Bal, 0, api);
    balanceReadOut_ = new TextSliderController(this, QRect(1, 244, 68, 10));
    styleReadOut(balanceReadOut_, QColor(38, 38, 38), -16, 16);
    balanceReadOut_->bindParameter(mem::MasterMixBus1Bal, 0, api);
    mute_ = new SimpleToggleButtonController(
        this, QPoint(14, 272), QStringLiteral(":/images/qb_btn_mute.png"), false);
    // The bound parameter means "on" while the button means "mute", so a checked button stands for
    // 0.
    mute_->setInvertValue(true);
    mute_->bindParameter(mem::MasterMixBus1Onf, 0, api);
    new IgnoreMouseWidget(this, QRect(36, 257, 27, 172), QColor());
    fader_ = new FaderController(
        this, QRect(42, 261, 16, 163), QString(), QStringLiteral(":/images/qb_fdr_red.png"));
    fader_->bindParameter(mem::MasterMixBus1Level, 0, api);
    faderReadOut_ = new TextSliderController(this, QRect(1, 424, 68, 10));
    styleReadOut(faderReadOut_, QColor(38, 38, 38), 0, 127);
    faderReadOut_->bindParameter(mem::MasterMixBus1Level, 0, api);
    name_ = new LabelController(this, QRect(1, 437, 68, 10));
    styleNameLabel(name_, font, QStringLiteral("MASTER"));

    // SLOT() turns the slot name into text that the compiler does not check, so renaming
    // updateReverbSendButton means changing it here as well.
    new NotificationController(
        api, this, mem::PatchFxSend, 0, SLOT(updateReverbSendButton()), Qt::AutoConnection);
    if (setupData_) {
        connect(setupData_, &SetupData::outputChannelChanged, this, &MasterUnit::slotOutputChannelChanged);
        connect(
            setupData_, &SetupData::knobMouseControlChanged, this, &MasterUnit::slotKnobMouseControlChanged);
        connect(setupData_, &SetupData::sliderMouseControlChanged, this,
            &MasterUnit::slotSliderMouseControlChanged);
    }
    connect(send_, &ToggleButtonController::toggled, this, &MasterUnit::slotReverbSendButtonClicked);
    connect(mute_, &ToggleButtonController::toggled, this, &MasterUnit::slotMuteButtonClicked);
    connect(editor_, &ToggleButtonController::toggled, this, &MasterUnit::slotEffectButtonClicked);
    connect(fader_, &FaderController::valueChanged, this, &MasterUnit::slotFaderValueChanged);
    connect(fader_, &FaderController::doubleClicked, this, &MasterUnit::slotFaderDoubleClicked);
    connect(balance_, &DialController::valueChanged, this, &MasterUnit::slotPanValueChanged);
    connect(return_, &DialController::valueChanged, this, &MasterUnit::slotReverbReturnValueChanged);
    // Knob and read-out share a slot, so the Alt handling works the same from either; fader and
    // balance are wired likewise.
    connect(
        returnReadOut_, &TextSliderController::valueChanged, this, &MasterUnit::slotReverbReturnValueChanged);
    connect(faderReadOut_, &TextSliderController::valueChanged, this, &MasterUnit::slotFaderValueChanged);
    connect(balanceReadOut_, &TextSliderController::valueChanged, this, &MasterUnit::slotPanValueChanged);
}

void MasterUnit::slotFaderValueChanged(int value)
{
    writeLevelWithAlt(fader_->channel(), value);
}

void MasterUnit::slotPanValueChanged(int value)
{
    writePanWithAlt(balance_->channel(), value);
}

void MasterUnit::slotReverbReturnValueChanged(int value)
{
    // Acts only with Alt held. The address is asked of the knob because it moves with the selected
    // output.
    if (setupData_ && setupData_->memApi() && NS_QBUtilities::keyboardModifiersAre(Qt::AltModifier))
        setupData_->memApi()->setValueNoIndex(return_->address(), 0, value, true);
}

void MasterUnit::slotMuteButtonClicked(bool checked)
{
    // Writes the "on" value, hence the inversion: checked gives 0, unchecked gives 1.
    if (setupData_ && setupData_->memApi() && NS_QBUtilities::keyboardModifiersAre(Qt::AltModifier))
        setupData_->memApi()->setValueNoIndex(mute_->address(), mute_->channel(), checked ? 0 : 1, true);
}

void MasterUnit::slotFaderDoubleClicked()
{
    fader_->setFaderValue(kDefaultLevel, true);
}

void MasterUnit::slotKnobMouseControlChanged(int mode)
{
    // Mode 0 means circular dragging and any other value linear, applied to all three knobs alike.
    const int dragMode = mode != 0 ? CDial::kLinear : CDial::kCircular;
    for (DialController* knob : { time_, return_, balance_ })
        knob->dial()->setDragMode(dragMode);
}

void MasterUnit::slotSliderMouseControlChanged(int mode)
{
    fader_->setSliderMode(mode);
}

void MasterUnit::slotEffectButtonClicked(bool on)
{
    // 2 asks for the editor to open and 1 for it to close, the same codes that
    // slotEffectEditValueChanged receives.
    Q_EMIT reverbEditorRequested(kMasterChannel, on ? 2 : 1);
}

void MasterUnit::slotEffectEditValueChanged(int channel, int state)
{
    if (channel != kMasterChannel)
        return;
    // State 0 means no editor is available, so the button is disabled as well as unchecked.
    editor_->setEnabled(state != 0);
    setCheckedQuietly(editor_, state == 2);
}

void MasterUnit::slotReverbSendButtonClicked(bool checked)
{
    if (!setupData_ || !setupData_->memApi())
        return;
    // The output number itself is the routed value, so choosing one output replaces the previous
    // one instead of adding to it.
    setupData_->memApi()->setValue(mem::PatchFxSend, 0, setupData_->outputChannel(), 0, 0, true);
    // The send stays on the shown mix: a click that unchecked the button checks it again.
    if (!checked)
        updateReverbSendButton();
}

void MasterUnit::updateReverbSendButton()
{
    if (!setupData_ || !setupData_->memApi())
        return;
    // -1 matches no valid output, so a read that fails without filling in the value leaves the
    // button unchecked.
    std::int32_t routed = -1;
    setupData_->memApi()->getValue(mem::PatchFxSend, 0, &routed, 0);
    setCheckedQuietly(send_, routed == setupData_->outputChannel());
}

void MasterUnit::slotOutputChannelChanged(int output)
{
    // The number is added to parameter addresses below, so one outside the range would bind the
    // controls to unrelated parameters.
    if (output < 0 || output >= kMixCount)
        return;
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    // Relies on the addresses of the outputs following each other: output 1 binds the fader to
    // MasterMixBus1Level + 1. The lambda is generic because the controls have different types.
    const auto bind
        = [&](auto* control, int kind) { control->bindParameter(std::uint16_t(kind + output), 0, api); };
    bind(fader_, mem::MasterMixBus1Level);
    bind(faderReadOut_, mem::MasterMixBus1Level);
    bind(return_, mem::FxRevBus1Level);
    bind(returnReadOut_, mem::FxRevBus1Level);
    bind(mute_, mem::MasterMixBus1Onf);
    bind(balance_, mem::MasterMixBus1Bal);
    bind(balanceReadOut_, mem::MasterMixBus1Bal);
    // The route has not changed, but the output it is compared with has, so the button needs a new
    // check.
    updateReverbSendButton();
    // The meter patch follows the selected output too, so that meters and controls refer to the
    // same mix.
    if (api)
        api->setValue(mem::PatchMasterMeter, 0, output, 0, 0, true);
}

} // namespace qb::app
