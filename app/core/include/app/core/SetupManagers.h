// What the setup data, the scene memory and the settings file need of the console's managers
// (mute and solo, the channel effects, the master effect). The console's classes implement
// these; tests use doubles (app/testsupport). All of it runs on the GUI thread.
#pragma once

#include <QByteArray>

class QWidget;

namespace qb::app {

class IMuteSolo {
public:
    virtual ~IMuteSolo() = default;
    // Channels per output of the mute status (6) and outputs (1): the sizes a scene stores.
    virtual int channelCount() const = 0;
    virtual int outputChannelCount() const = 0;
    // The saved on-states of output 0, one byte per channel, 255 where nothing is saved.
    virtual QByteArray muteStatus() const = 0;
    virtual void appendMuteStatus(QByteArray& bytes) const = 0;
    // Replaces the saved on-states of output 0 from the first channelCount() bytes (255: none).
    virtual void setMuteStatus(const QByteArray& bytes) = 0;
    // Whether the scene being recalled carried its own mute status.
    virtual void setStatusRecalled(bool recalled) = 0;
    // A scene has just been loaded into the memory server.
    virtual void slotSceneRecall() = 0;
    // Copies the saved on-states of one output to another.
    virtual void copyRow(int from, int to) = 0;
};

class IEffectManager {
public:
    virtual ~IEffectManager() = default;
    // The effect window of input strip 0..3, or null when none is open.
    virtual QWidget* effectWindow(int strip) const = 0;
};

class IMasterEffectManager {
public:
    virtual ~IMasterEffectManager() = default;
    // The reverb window while it is open, else null.
    virtual QWidget* reverbWindow() const = 0;
};

} // namespace qb::app
