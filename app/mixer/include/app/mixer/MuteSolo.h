// Solo and mute of the monitor mix, done by the application: while any channel of a mix is
// soloed every channel that is not is switched off, and releasing the last solo gives every
// channel its on-state from before the first solo back. The saved on-states travel with
// scenes as a 6-byte mute status, so a scene recalled during a solo can still be un-soloed.
//
// Channels 0..3 are the inputs, 4 and 5 the DAW return (one shared pair of parameters). A row
// is a mix (output index); only the device's mixes are rows, any other row is ignored.
// GUI thread only; without a memory server every call does nothing.
#pragma once

#include "app/core/SetupManagers.h"
#include "memapi/IQBMemAPI.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <vector>

namespace qb::app {

class SetupData;
class ToggleButtonController;

class MuteSolo : public QObject, public IMuteSolo {
    Q_OBJECT
public:
    // Takes the setup data's memory server (may be absent); nothing is saved at first.
    explicit MuteSolo(SetupData* setupData);

    static constexpr int kChannels = 6;
    static bool isChannel(int channel) { return channel >= 0 && channel < kChannels; }

    int channelCount() const override { return kChannels; }
    int outputChannelCount() const override { return int(saved_.size()); }
    QByteArray muteStatus() const override;
    void appendMuteStatus(QByteArray& bytes) const override;
    // Missing bytes leave their channels with nothing saved.
    void setMuteStatus(const QByteArray& bytes) override;
    void setStatusRecalled(bool recalled) override { statusRecalled_ = recalled; }
    void slotSceneRecall() override;
    void copyRow(int from, int to) override;

    // A mute button was clicked; on: the channel's new on-state. Called before the button
    // writes its own parameter, with the modifiers held now (Alt, Ctrl+Shift or none).
    void muteClicked(int channel, bool on);
    // A solo button was clicked; on: its new solo state (Alt, Ctrl+Alt, Ctrl+Shift or none).
    // Ctrl+Alt unchecks button (signals blocked) and clears every solo.
    void soloClicked(int channel, bool on, ToggleButtonController* button);

    // c xor 1 when c is linked (the DAW pair always is), else -1; -1 without a server.
    int partnerChannel(int channel) const;
    // Channels of row whose solo parameter is set; the shared DAW solo and a linked pair
    // count twice. 0 without a server or for a row that is no mix.
    int soloCount(int row) const;
    // The saved on-state of channel in row, -1 when none is saved.
    int savedOn(int channel, int row) const;

private:
    bool isRow(int row) const { return row >= 0 && row < int(saved_.size()); }
    bool linked(int channel) const;
    int currentRow() const;
    std::uint16_t onAddress(int channel, int row) const;
    std::uint16_t soloAddress(int channel, int row) const;
    std::uint16_t deviceChannel(int channel) const;
    int read(std::uint16_t address, std::uint16_t deviceChannel) const;
    // Writes only when the value differs.
    void writeOn(int channel, int value, int row);
    void writeSolo(int channel, int value, int row);
    int onValue(int channel, int row) const;
    int soloValue(int channel, int row) const;

    void saveOnStates(int row);
    void restoreOn(int channel, int row);
    void restoreAllOn(int row);
    void soloOn(int channel, int row);
    void soloOff(int channel, int row);
    void setChannelOn(int channel, int row);
    void setChannelOff(int channel, int row);
    void clearAllSolo(ToggleButtonController* button);
    // Every input (through one all-channel write) and the DAW at once.
    void writeAll(std::uint16_t inputBase, std::uint16_t dawBase, int row, int value);
    void modifierClicked(bool soloButton, bool on, int row);

    SetupData* setupData_;
    IQBMemAPI* api_;
    std::vector<std::array<int, kChannels>> saved_;
    bool statusRecalled_ = false;
};

} // namespace qb::app
