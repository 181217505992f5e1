// The base of every column of the mixer: the strip's place in the layout (strip index), its
// mixer channel (0..3 inputs, 4 and 5 DAW, 6 and 7 master; -1 for a place without one) and
// the device channel its parameters are bound on, and the modifier writes that put one value
// in more than one place. GUI thread only.
#pragma once

#include <QWidget>

namespace qb::app {

class EffectManager;
class MuteSolo;
class SetupData;

class BaseStrip : public QWidget {
    Q_OBJECT
public:
    // Channel and device channel from the strip index through the setup data.
    BaseStrip(QWidget* parent, int stripIndex, SetupData* setupData);
    // Channel and device channel as given (the DAW and master strips).
    BaseStrip(QWidget* parent, int stripIndex, int channel, int deviceChannel, SetupData* setupData);

    // Channel and device channel again from the strip index; nothing without setup data.
    virtual void updateChannel();

    int stripIndex() const { return stripIndex_; }
    int channel() const { return channel_; }
    int deviceChannel() const { return deviceChannel_; }
    SetupData* setupData() const { return setupData_; }
    // The setup data's mute-and-solo model and effect manager, null when absent.
    MuteSolo* muteSolo() const;
    EffectManager* effectManager() const;

    // With exactly Alt held, writes value to the level (or pan/balance) kind of the strip's
    // channel class on deviceChannel once more; nothing for channels above 7.
    void writeLevelWithAlt(int deviceChannel, int value);
    void writePanWithAlt(int deviceChannel, int value);
    // Inputs only, with exactly Ctrl+Shift held: the level of the mix outputIndex on every
    // input channel. An index that is no mix of the device writes nothing.
    void writeLevelAllChannels(int channel, int value, int outputIndex);

protected:
    // With exactly Alt held, kind (none below 0) = value on deviceChannel through the server.
    void writeWithAlt(int kind, int deviceChannel, int value);

    SetupData* setupData_;
    int stripIndex_;
    int channel_;
    int deviceChannel_;
};

} // namespace qb::app
