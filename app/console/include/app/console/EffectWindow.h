// What the effect manager needs of an effect editor window: a top-level window showing the
// editor of one channel at a time, deleting itself when closed. The windows themselves are
// made by the factory the application gives the manager.
#pragma once

#include "memapi/IQBMemAPI.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace qb::app {

class SetupData;

class EffectWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectWindow(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    // Shows the editor of channel (re-reads the channel's effect when it is the same one).
    virtual void setChannel(int channel) = 0;
    virtual int channel() const = 0;

Q_SIGNALS:
    // The user closed the window (state 1).
    void closed(int channel, int state, int fxType);
    // The user picked another channel in the window.
    void changedCh(int channel);
};

// What a new window is made for: the channel effect of strip, placed against area (the main
// window's frame position and client size).
struct EffectWindowRequest {
    SetupData* setupData;
    IQBMemAPI* api;
    bool reverb;
    int effectKind;
    int reverbType;
    int strip;
    QRect area;
};

using EffectWindowFactory = std::function<EffectWindow*(const EffectWindowRequest& request)>;

} // namespace qb::app
