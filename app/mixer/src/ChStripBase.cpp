/*
 * Builds the mute, solo, pan, fader and name controls shared by the strips and binds them to the
 * first mix. The parameter kinds are chosen once from the channel, and bindMix later adds the mix
 * index to them, so all controls move together. Edits reach the device through the bound controls,
 * while the slots here add the mute and solo model's reaction and the modifier-key writes of
 * BaseStrip. Without setup data the controls are still built, but with a null API.
 */
#include "app/mixer/ChStripBase.h"

#include "app/console/CDial.h"
#include "app/console/DialController.h"
#include "app/console/FaderController.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "app/mixer/IgnoreMouseWidget.h"
#include "app/mixer/MuteSolo.h"
#include "app/mixer/SendModule.h"
#include "app/mixer/StripLabel.h"
#include "app/mixer/StripStyle.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

namespace {

// The level kinds' default: where a double-click puts a fader.
constexpr int kDefaultLevel = 103;

} // namespace

ChStripBase::ChStripBase(QWidget* parent, int stripIndex, SetupData* setupData)
    : BaseStrip(parent, stripIndex, setupData)
{
    build();
}

ChStripBase::ChStripBase(
    QWidget* parent, int stripIndex, int channel, int deviceChannel, SetupData* setupData)
    : BaseStrip(parent, stripIndex, channel, deviceChannel, setupData)
{
    build();
}

// Called by both constructors after BaseStrip has set the channels, because the kinds, the device
// number and the name are all taken from them.
void ChStripBase::build()
{
    // Any channel outside 0 to 3, including -1, uses the DAW kinds and gets no send module, so
    // send_ has to be tested before use.
    const bool input = channel_ >= 0 && channel_ <= 3;
    muteKind_ = input ? mem::ChSendMixBus1Onf : mem::DawSendMixBus1Onf;
    soloKind_ = input ? mem::ChSendMixBus1SoloOnf : mem::DawSendMixBus1SoloOnf;
    panKind_ = input ? mem::ChSendMixBus1Pan : mem::DawSendMixBus1Bal;
    levelKind_ = input ? mem::ChSendMixBus1Level : mem::DawSendMixBus1Level;
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    const auto device = std::uint16_t(deviceChannel_);

    mute_ = new SimpleToggleButtonController(
        this, QPoint(4, 272), QStringLiteral(":/images/qb_btn_mute.png"), false);
    // The button is checked for mute while the parameter is an on flag, so the two run opposite;
    // slotMuteButtonClicked turns the value round for the same reason.
    mute_->setInvertValue(true);
    mute_->bindParameter(muteKind_, device, api);
    solo_ = new SimpleToggleButtonController(
        this, QPoint(4, 298), QStringLiteral(":/images/qb_btn_solo.png"), false);
    solo_->bindParameter(soloKind_, device, api);
    if (input) {
        send_ = new SendModule(this, QPoint(1, 149), setupData_, channel_);
        send_->bindParameters(mem::ChSendFxBusLevel, device);
    }
    // Made before the knob, so Qt stacks it underneath. It reaches 6 pixels past the knob on every
    // side: 40 wide against 28.
    new IgnoreMouseWidget(this, QRect(6, 203, 40, 40), QColor());
    pan_ = new DialController(this, QRect(12, 209, 28, 28), QStringLiteral(":/images/qb_knob_wh.png"));
    styleKnob(pan_, -16, 16, 90, QStringLiteral("Pan"));
    pan_->bindParameter(panKind_, device, api);
    // Bound to the same parameter as the knob; bindMix must always move the two together, or the
    // number would belong to another mix than the knob. The fader and its read-out form such a
    // pair as well.
    panReadOut_ = new TextSliderController(this, QRect(4, 244, 42, 10));
    styleReadOut(panReadOut_, QColor(38, 38, 38), -16, 16);
    panReadOut_->bindParameter(panKind_, device, api);
    new IgnoreMouseWidget(this, QRect(26, 257, 24, 166), QColor());
    fader_ = new FaderController(
        this, QRect(32, 261, 16, 163), QString(), QStringLiteral(":/images/qb_fdr_silver.png"));
    fader_->bindParameter(levelKind_, device, api);
    faderReadOut_ = new TextSliderController(this, QRect(1, 424, 48, 10));
    styleReadOut(faderReadOut_, QColor(38, 38, 38), 0, 127);
    faderReadOut_->bindParameter(levelKind_, device, api);
    name_ = new StripLabel(this, QRect(1, 437, 48, 10), SetupData::channelName(channel_));
    name_->setFont(stripFont(this));

    if (setupData_) {
        connect(
            setupData_, &SetupData::knobMouseControlChanged, this, &ChStripBase::slotKnobMouseControlChanged);
        connect(setupData_, &SetupData::sliderMouseControlChanged, this,
            &ChStripBase::slotSliderMouseControlChanged);
    }
    // Connected after the first binding, so no signal from setting up the controls runs the
    // handlers.
    connect(mute_, &ToggleButtonController::toggled, this, &ChStripBase::slotMuteButtonClicked);
    connect(solo_, &ToggleButtonController::toggled, this, &ChStripBase::slotSoloButtonClicked);
    connect(fader_, &FaderController::valueChanged, this, &ChStripBase::slotFaderValueChanged);
    connect(fader_, &FaderController::doubleClicked, this, &ChStripBase::slotFaderDoubleClicked);
    connect(faderReadOut_, &TextSliderController::valueChanged, this, &ChStripBase::slotFaderValueChanged);
    connect(pan_, &DialController::valueChanged, this, &ChStripBase::slotPanValueChanged);
    connect(panReadOut_, &TextSliderController::valueChanged, this, &ChStripBase::slotPanValueChanged);
}

// Expects an output from 0 to kMixCount - 1, which the callers check. The kinds of successive
// mixes must be consecutive: output 2 binds mute to muteKind_ + 2, and a larger index would run
// into unrelated parameters.
void ChStripBase::bindMix(int output)
{
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    const auto device = std::uint16_t(deviceChannel_);
    mute_->bindParameter(std::uint16_t(muteKind_ + output), device, api);
    solo_->bindParameter(std::uint16_t(soloKind_ + output), device, api);
    pan_->bindParameter(std::uint16_t(panKind_ + output), device, api);
    panReadOut_->bindParameter(std::uint16_t(panKind_ + output), device, api);
    fader_->bindParameter(std::uint16_t(levelKind_ + output), device, api);
    faderReadOut_->bindParameter(std::uint16_t(levelKind_ + output), device, api);
}

void ChStripBase::slotMuteButtonClicked(bool checked)
{
    // The model receives the on state: a checked button passes false.
    if (MuteSolo* model = muteSolo())
        model->muteClicked(channel_, !checked);
}

void ChStripBase::slotSoloButtonClicked(bool checked)
{
    if (MuteSolo* model = muteSolo())
        model->soloClicked(channel_, checked, solo_);
}

void ChStripBase::slotFaderValueChanged(int value)
{
    // Fader and read-out both end here, so the modifier keys work with either. The Alt write uses
    // the device channel the fader is bound to; the Ctrl+Shift write goes to all channels and
    // drops out for channels above 3.
    writeLevelWithAlt(fader_->channel(), value);
    writeLevelAllChannels(channel_, value, setupData_ ? setupData_->outputChannel() : 0);
}

void ChStripBase::slotPanValueChanged(int value)
{
    writePanWithAlt(pan_->channel(), value);
}

void ChStripBase::slotFaderDoubleClicked()
{
    fader_->setFaderValue(kDefaultLevel, true);
}

void ChStripBase::slotKnobMouseControlChanged(int mode)
{
    // Mode 0 selects circular dragging and every other value linear. The send knob follows, so
    // both knobs of an input strip turn alike.
    const int dragMode = mode != 0 ? CDial::kLinear : CDial::kCircular;
    pan_->dial()->setDragMode(dragMode);
    if (send_)
        send_->knob()->dial()->setDragMode(dragMode);
}

void ChStripBase::slotSliderMouseControlChanged(int mode)
{
    fader_->setSliderMode(mode);
}

} // namespace qb::app
