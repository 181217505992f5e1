/*
 * Works out how mute and solo clicks affect the other channels of a mix. A row is one output mix;
 * channels below 4 are inputs and the rest belong to the DAW. The first solo in a row stores the
 * on states in saved_, the others are switched off, and ending the last solo writes the stored
 * states back. For the shown row the clicked button writes its own parameter after these handlers,
 * so they write that one only for other rows. Modifier keys redirect a click to row 0 or to all
 * channels.
 */
#include "app/mixer/MuteSolo.h"

#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MixLayout.h"
#include "app/core/SetupData.h"
#include "memapi/model/ParamAddress.h"

namespace qb::app {

namespace {

constexpr int kAlt = Qt::AltModifier;
constexpr int kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

bool held(int modifiers)
{
    return NS_QBUtilities::keyboardModifiersAre(modifiers);
}

std::array<int, MuteSolo::kChannels> nothingSaved()
{
    // -1 marks an empty entry, since 0 and 1 are real on values.
    std::array<int, MuteSolo::kChannels> row;
    row.fill(-1);
    return row;
}

} // namespace

MuteSolo::MuteSolo(SetupData* setupData)
    : setupData_(setupData)
    , api_(setupData ? setupData->memApi() : nullptr)
    , saved_(kMixCount, nothingSaved())
{
}

QByteArray MuteSolo::muteStatus() const
{
    QByteArray bytes;
    appendMuteStatus(bytes);
    return bytes;
}

void MuteSolo::appendMuteStatus(QByteArray& bytes) const
{
    // Only row 0 is stored, one byte per channel: 1, 0 and an empty entry become 01 00 FF.
    for (int on : saved_[0])
        bytes.append(char(on < 0 ? 0xFF : on & 0xFF));
}

void MuteSolo::setMuteStatus(const QByteArray& bytes)
{
    for (int c = 0; c < kChannels; ++c) {
        // Channels past the end of a short array count as empty.
        const int byte = c < bytes.size() ? int(quint8(bytes[c])) : 0xFF;
        saved_[0][c] = byte == 0xFF ? -1 : byte;
    }
}

void MuteSolo::copyRow(int from, int to)
{
    if (isRow(from) && isRow(to))
        saved_[to] = saved_[from];
}

int MuteSolo::currentRow() const
{
    return setupData_ ? setupData_->outputChannel() : 0;
}

std::uint16_t MuteSolo::onAddress(int channel, int row) const
{
    // Relies on the addresses of the mixes following each other, so the row is simply added to
    // that of the first mix.
    return std::uint16_t((channel < 4 ? mem::ChSendMixBus1Onf : mem::DawSendMixBus1Onf) + row);
}

std::uint16_t MuteSolo::soloAddress(int channel, int row) const
{
    return std::uint16_t((channel < 4 ? mem::ChSendMixBus1SoloOnf : mem::DawSendMixBus1SoloOnf) + row);
}

std::uint16_t MuteSolo::deviceChannel(int channel) const
{
    // DAW channels all use device channel 0, so both halves of a DAW pair read and write the same
    // parameter.
    return channel < 4 ? std::uint16_t(SetupData::physicalChannel(channel)) : 0;
}

int MuteSolo::read(std::uint16_t address, std::uint16_t device) const
{
    std::int32_t value = 0;
    // A failed read looks like 0, that is, off, not soloed or not paired.
    if (!api_ || FAILED(api_->getValue(address, device, &value, 0)))
        return 0;
    return value;
}

int MuteSolo::onValue(int channel, int row) const
{
    return read(onAddress(channel, row), deviceChannel(channel));
}

int MuteSolo::soloValue(int channel, int row) const
{
    return read(soloAddress(channel, row), deviceChannel(channel));
}

void MuteSolo::writeOn(int channel, int value, int row)
{
    // Skips writes that would change nothing. Needs a non-null api_, which the click handlers and
    // slotSceneRecall check before they get here.
    if (onValue(channel, row) != value)
        api_->setValue(onAddress(channel, row), deviceChannel(channel), value, 0, 0, true);
}

void MuteSolo::writeSolo(int channel, int value, int row)
{
    if (soloValue(channel, row) != value)
        api_->setValue(soloAddress(channel, row), deviceChannel(channel), value, 0, 0, true);
}

int MuteSolo::partnerChannel(int channel) const
{
    if (!api_ || !isChannel(channel))
        return -1;
    // Inputs have a partner only while paired; DAW channels always have one.
    if (channel < 4 && read(mem::ChPairOnf, deviceChannel(channel)) == 0)
        return -1;
    // Flipping the lowest bit swaps the two halves: 2 gives 3 and 3 gives 2.
    return channel ^ 1;
}

bool MuteSolo::linked(int channel) const
{
    return api_ && (channel >= 4 || read(mem::ChPairOnf, deviceChannel(channel)) != 0);
}

int MuteSolo::soloCount(int row) const
{
    if (!api_ || !isRow(row))
        return 0;
    int count = 0;
    // Counts channels, not pairs, so a soloed DAW pair adds 2; callers compare with 2 for linked
    // channels and 1 for others.
    for (int c = 0; c < kChannels; ++c)
        count += soloValue(c, row) != 0 ? 1 : 0;
    return count;
}

int MuteSolo::savedOn(int channel, int row) const
{
    return isRow(row) && isChannel(channel) ? saved_[row][channel] : -1;
}

void MuteSolo::saveOnStates(int row)
{
    for (int c = 0; c < kChannels; ++c)
        saved_[row][c] = onValue(c, row);
}

void MuteSolo::restoreOn(int channel, int row)
{
    if (saved_[row][channel] == -1)
        return;
    writeOn(channel, saved_[row][channel], row);
    // Emptied once used, so a later restore does not bring back an outdated state.
    saved_[row][channel] = -1;
}

void MuteSolo::restoreAllOn(int row)
{
    // Runs downwards, so in a DAW pair, where both halves share one parameter, the lower channel's
    // saved value is written last and stands.
    for (int c = kChannels - 1; c >= 0; --c)
        restoreOn(c, row);
}

void MuteSolo::muteClicked(int channel, bool on)
{
    const int out = currentRow();
    if (!api_ || !isChannel(channel) || !isRow(out))
        return;
    if (held(kAlt)) {
        // With Alt the click applies to row 0 whatever mix is shown, and only if it would change
        // the value there.
        const int value = onValue(channel, 0);
        if (!on && value == 1)
            setChannelOff(channel, 0);
        else if (on && value == 0)
            setChannelOn(channel, 0);
        return;
    }
    if (held(kCtrlShift)) {
        modifierClicked(false, on, out);
        return;
    }
    if (on)
        setChannelOn(channel, out);
    else
        setChannelOff(channel, out);
}

void MuteSolo::soloClicked(int channel, bool on, ToggleButtonController* button)
{
    const int out = currentRow();
    if (!api_ || !isChannel(channel) || !isRow(out))
        return;
    if (held(kAlt)) {
        if (on)
            soloOn(channel, 0);
        else
            soloOff(channel, 0);
        return;
    }
    if (held(kCtrlAlt)) {
        clearAllSolo(button);
        return;
    }
    if (held(kCtrlShift)) {
        modifierClicked(true, on, out);
        return;
    }
    if (on)
        soloOn(channel, out);
    else
        soloOff(channel, out);
}

void MuteSolo::soloOn(int channel, int row)
{
    // Save before the first write below, or the states saved would be those the solo itself has
    // set.
    if (soloCount(row) == 0)
        saveOnStates(row);
    // The server mirrors a linked input's on parameter to its partner itself.
    const int partner = partnerChannel(channel);
    for (int i = 0; i < kChannels; ++i) {
        if (i == channel)
            writeOn(i, 1, row);
        else if (i != partner && soloValue(i, row) == 0)
            writeOn(i, 0, row);
    }
    if (row != currentRow())
        writeSolo(channel, 1, row);
}

void MuteSolo::soloOff(int channel, int row)
{
    // The button has not written yet: its solo parameter still shows the solo.
    const bool soloed = soloValue(channel, row) != 0;
    const bool isLinked = linked(channel);
    const int count = soloCount(row);
    if (count != 0) {
        // If this was the last solo, the saved states return. Otherwise others are still soloed,
        // so this channel goes off like the rest.
        if (soloed && count == (isLinked ? 2 : 1))
            restoreAllOn(row);
        else
            writeOn(channel, 0, row);
    }
    if (row != currentRow())
        writeSolo(channel, 0, row);
}

void MuteSolo::setChannelOn(int channel, int row)
{
    // While a solo is running, switching a channel on makes it join the solo.
    if (soloCount(row) != 0)
        writeSolo(channel, 1, row);
    if (row != currentRow())
        writeOn(channel, 1, row);
}

void MuteSolo::setChannelOff(int channel, int row)
{
    const int last = linked(channel) ? 2 : 1;
    const int count = soloCount(row);
    // With no solo running, a saved state is out of date; dropping it keeps a later restore from
    // switching the channel back on. The partner's entry goes too.
    if (count == 0) {
        saved_[row][channel] = -1;
        const int partner = partnerChannel(channel);
        if (partner != -1)
            saved_[row][partner] = -1;
    }
    if (count == last) {
        // Muting the last soloed channel ends the solo; it stays off.
        for (int i = 0; i < kChannels; ++i) {
            if (i == channel)
                writeSolo(i, 0, row);
            else
                restoreOn(i, row);
        }
    } else if (count != 0) {
        writeSolo(channel, 0, row);
    }
    if (row != currentRow())
        writeOn(channel, 0, row);
}

void MuteSolo::clearAllSolo(ToggleButtonController* button)
{
    if (button) {
        // Signals are blocked so that unchecking the button does not count as another click.
        const bool blocked = button->blockSignals(true);
        button->setChecked(false);
        button->blockSignals(blocked);
    }
    for (int c = 0; c < kChannels; ++c)
        writeSolo(c, 0, 0);
    restoreAllOn(0);
}

void MuteSolo::writeAll(std::uint16_t inputBase, std::uint16_t dawBase, int row, int value)
{
    // Inputs are written in one call for all device channels; the DAW has one parameter per mix
    // and needs a separate write.
    api_->setValueAllChannels(std::uint16_t(inputBase + row), value, true);
    api_->setValue(std::uint16_t(dawBase + row), 0, value, 0, 0, true);
}

void MuteSolo::modifierClicked(bool soloButton, bool on, int row)
{
    const auto allOn
        = [&](int value) { writeAll(mem::ChSendMixBus1Onf, mem::DawSendMixBus1Onf, row, value); };
    const auto allSolo
        = [&](int value) { writeAll(mem::ChSendMixBus1SoloOnf, mem::DawSendMixBus1SoloOnf, row, value); };
    if (!soloButton && on) {
        // While soloing everything joins the solo; otherwise everything is un-muted.
        if (soloCount(row) != 0)
            allSolo(1);
        allOn(1);
    } else if (!soloButton) {
        allSolo(0);
        // Forget the saved states, so that no later restore undoes this mute of everything.
        saved_[row] = nothingSaved();
        allOn(0);
    } else if (!on) {
        restoreAllOn(row);
        allSolo(0);
    } else {
        // Has to come before allOn, which overwrites the states to be saved; if a solo is already
        // running, the earlier save is kept.
        if (soloCount(row) == 0)
            saveOnStates(row);
        allOn(1);
        allSolo(1);
    }
}

void MuteSolo::slotSceneRecall()
{
    if (!api_)
        return;
    // With statusRecalled_ set, row 0 already holds the states to return to after the solo;
    // otherwise the current ones are taken.
    if (!statusRecalled_)
        saveOnStates(0);
    if (soloCount(0) != 0) {
        // Stored while soloing: the soloed channels are on, the others off.
        for (int c = 0; c < kChannels; ++c)
            writeOn(c, soloValue(c, 0) == 1 ? 1 : 0, 0);
    } else {
        // Writes back what differs and empties the row; right after saveOnStates only the emptying
        // has an effect.
        restoreAllOn(0);
    }
    // The flag covers a single recall, so the next one takes fresh states unless it is set again.
    statusRecalled_ = false;
}

} // namespace qb::app
