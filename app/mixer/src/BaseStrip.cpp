/*
 * Keeps the strip index, channel and device channel a strip works with, and adds the writes that
 * modifier keys trigger during an edit. The channel either comes from SetupData's layout by strip
 * index or is given by the deriving class. Value handlers of the derived strips call the write
 * helpers on each change, and these return without writing unless the keys match and a device API
 * exists.
 */
#include "app/mixer/BaseStrip.h"

#include "app/console/QBUtilities.h"
#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/MuteSolo.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

namespace {

// The mix-1 kind of a channel class: inputs, DAW, master; -1 above channel 7.
int kindOf(int channel, int input, int daw, int master)
{
    if (channel < 0 || channel > 7)
        return -1;
    // Channel 2 gives input, 4 gives daw and 7 gives master. The -1 for other channels makes
    // writeWithAlt stop.
    return channel <= 3 ? input : (channel <= 5 ? daw : master);
}

} // namespace

BaseStrip::BaseStrip(QWidget* parent, int stripIndex, SetupData* setupData)
    : QWidget(parent)
    , setupData_(setupData)
    , stripIndex_(stripIndex)
    , channel_(SetupData::layoutChannel(stripIndex))
    , deviceChannel_(SetupData::physicalChannel(channel_))
{
}

BaseStrip::BaseStrip(QWidget* parent, int stripIndex, int channel, int deviceChannel, SetupData* setupData)
    : QWidget(parent)
    , setupData_(setupData)
    , stripIndex_(stripIndex)
    , channel_(channel)
    , deviceChannel_(deviceChannel)
{
}

void BaseStrip::updateChannel()
{
    if (!setupData_)
        return;
    // Replaces a channel given to the second constructor too, so this suits only strips whose
    // channel follows from their index.
    channel_ = SetupData::layoutChannel(stripIndex_);
    deviceChannel_ = SetupData::physicalChannel(channel_);
}

MuteSolo* BaseStrip::muteSolo() const
{
    return setupData_ ? dynamic_cast<MuteSolo*>(setupData_->muteSolo()) : nullptr;
}

EffectManager* BaseStrip::effectManager() const
{
    return setupData_ ? dynamic_cast<EffectManager*>(setupData_->effectManager()) : nullptr;
}

void BaseStrip::writeWithAlt(int kind, int deviceChannel, int value)
{
    // The kind is tested before the cast below, which would turn -1 into 65535.
    if (kind < 0 || !setupData_ || !setupData_->memApi()
        || !NS_QBUtilities::keyboardModifiersAre(Qt::AltModifier))
        return;
    setupData_->memApi()->setValueNoIndex(std::uint16_t(kind), std::uint16_t(deviceChannel), value, true);
}

void BaseStrip::writeLevelWithAlt(int deviceChannel, int value)
{
    writeWithAlt(kindOf(channel_, mem::ChSendMixBus1Level, mem::DawSendMixBus1Level, mem::MasterMixBus1Level),
        deviceChannel, value);
}

void BaseStrip::writePanWithAlt(int deviceChannel, int value)
{
    writeWithAlt(kindOf(channel_, mem::ChSendMixBus1Pan, mem::DawSendMixBus1Bal, mem::MasterMixBus1Bal),
        deviceChannel, value);
}

void BaseStrip::writeLevelAllChannels(int channel, int value, int outputIndex)
{
    if (channel < 0 || channel > 3 || outputIndex < 0 || outputIndex >= kMixCount || !setupData_
        || !setupData_->memApi())
        return;
    if (!NS_QBUtilities::keyboardModifiersAre(Qt::ControlModifier | Qt::ShiftModifier))
        return;
    // Relies on the level kinds of the mixes being consecutive: outputIndex 2 addresses
    // ChSendMixBus1Level + 2.
    setupData_->memApi()->setValueAllChannels(
        std::uint16_t(mem::ChSendMixBus1Level + outputIndex), value, true);
}

} // namespace qb::app
