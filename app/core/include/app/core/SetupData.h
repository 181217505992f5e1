// The application's model of the device and of its own setup: it creates and holds the memory
// server and the managers that work on the device (mute and solo, channel effects, master
// effect, scene memory), keeps the application-side settings and the channel-effect state of
// the four input channels, announces every change as a signal, and knows the fixed channel
// layout of the device. One instance; GUI thread only.
#pragma once

#include "app/core/SetupManagers.h"
#include "memapi/IQBMemAPI.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

using UINT32 = quint32;

namespace qb::app {

class SceneMemory;
class SetupData;

// How the setup data makes what it holds. Each manager is created only when the server gave
// both interfaces; an empty function leaves that manager out (the console's managers are
// given by the application, doubles by tests). The managers are owned by the setup data.
struct SetupDataParts {
    // Creates the server and obtains both interfaces; true when both were obtained (whatever
    // was obtained is kept and released). Default: createMemoryServer (through COM).
    std::function<bool(IQBMemAPI*& api, IModelService*& model)> createServer;
    std::function<std::unique_ptr<IMuteSolo>(SetupData&)> muteSolo;
    std::function<std::unique_ptr<IEffectManager>(SetupData&)> effectManager;
    std::function<std::unique_ptr<IMasterEffectManager>(SetupData&)> masterEffectManager;
};

class SetupData : public QObject {
    Q_OBJECT
public:
    explicit SetupData(QObject* parent, SetupDataParts parts = {});
    // Deletes the managers and the scene memory, then releases the model service and the
    // memory server. The device is not closed here.
    ~SetupData() override;

    // Both server interfaces were obtained (and with them the managers and the scene memory).
    bool hasServer() const { return api_ && model_; }
    IQBMemAPI* memApi() const { return api_; }
    IModelService* modelService() const { return model_; }
    IMuteSolo* muteSolo() const { return muteSolo_.get(); }
    IEffectManager* effectManager() const { return effectManager_.get(); }
    IMasterEffectManager* masterEffectManager() const { return masterEffectManager_.get(); }
    SceneMemory* sceneMemory() const { return sceneMemory_.get(); }

    // --- Settings. The setters of view type and sampling frequency emit only on a change;
    // the mouse-control setters always emit.
    int viewType() const { return viewType_; }
    void setViewType(int type);
    int samplingFrequency() const { return samplingFrequency_; }
    void setSamplingFrequency(int index);
    int knobMouseControl() const { return knobMouseControl_; }
    void setKnobMouseControl(int mode);
    int sliderMouseControl() const { return sliderMouseControl_; }
    void setSliderMouseControl(int mode);
    int outputChannel() const { return outputChannel_; }
    // Only output indexes of the device's mixes (below kMixCount) are taken: when the value
    // differs, stores it, writes PatchMasterMeter and then PatchDawMeter on device channel 0
    // and emits outputChannelChanged. Any other index changes nothing.
    void setOutputChannel(int value);
    int viewMode() const { return viewMode_; }
    void setViewMode(int mode) { viewMode_ = mode; }
    void setBlindLock(bool locked) { blindLock_ = locked; }
    // Unless the blind lock is set: emits blindEnabled(enabled) and stores it.
    void setBlindEnabled(bool enabled);
    bool blindState() const { return blindState_; }
    // Set while the host side owns the device.
    bool isDeviceAway() const { return deviceAway_; }
    void setDeviceAway(bool away) { deviceAway_ = away; }

    // --- Channel effects of the input channels 0..3 (channel numbers outside are ignored).
    // Type: 0 channel strip, t >= 1 guitar amp with model t - 1.
    int fxChannelCount() const { return 4; }
    void setFxInsPoint(int channel, int point);
    // For channels 0..3: point 0 when reset, else byte i of bytes; each emits fxInsPointChanged.
    void setFxInsPoints(const QByteArray& bytes, bool reset);
    void setChFxType(int channel, int type);
    // setChFxType(i, reset ? 0 : byte i) for i = 0..3.
    void setChFxTypes(const QByteArray& bytes, bool reset);
    int fxInsPoint(int channel) const;
    int chFxKind(int channel) const; // 0 channel strip, 1 guitar amp
    int chFxTypeIndex(int channel) const; // the amp model (0 for a channel strip)
    QByteArray fxInsPointBytes() const; // 4 bytes
    QByteArray chFxTypeBytes() const; // 4 bytes, kind + model
    void appendFxInsPoints(QByteArray& bytes) const;
    void appendChFxTypes(QByteArray& bytes) const;

    // --- Device settings (nothing without a memory server).
    // ChHpfFreq = value on device channels 0..3.
    void setHpfAll(int value);
    bool isPaired(int channel) const;
    // Copies one monitor mix's settings and mute states to another; rows outside the device's
    // mixes are ignored.
    void copyMixSettings(int fromRow, int toRow);

    // --- The fixed channel layout: logical channels 0..3 inputs, 4 and 5 DAW, 6 and 7 master.
    static int physicalChannel(int channel);
    static int layoutChannel(int position);
    static QString channelName(int channel);
    virtual QString channelLabel(int channel, bool paired) const;
    static bool isInputStrip(int channel) { return channel <= 3; }
    static bool isMonoPairStrip(int channel) { return channel <= 1; }
    static int stripGroup(int channel);
    static bool fixedChannelOption(int channel, int* unit);
    static int digitalLayout() { return 0; }
    static void setDigitalLayout(int, bool) { }

Q_SIGNALS:
    void dispSizeChanged(int size);
    void viewTypeChanged(int type);
    void samplingFrequencyChanged(int index);
    void outputChannelChanged(int channel);
    void digitalLayoutChanged();
    void assignPrmCh();
    void knobMouseControlChanged(int mode);
    void sliderMouseControlChanged(int mode);
    void blindEnabled(bool enabled);
    void fxInsPointChanged(int channel, int point);
    void chFxTypeChanged(int channel, int type);

public Q_SLOTS:
    // GtrFxType changed to model: the first logical channel with the guitar effect inserted
    // (pre, then post) takes type model + 1.
    void slotChGtrFxTypeChanged(UINT32 model);

private:
    bool isFxChannel(int channel) const { return channel >= 0 && channel < int(insertPoints_.size()); }

    IQBMemAPI* api_ = nullptr;
    IModelService* model_ = nullptr;
    int knobMouseControl_ = 0;
    int sliderMouseControl_ = 0;
    int samplingFrequency_ = 0;
    int viewType_ = 0;
    int outputChannel_ = 0;
    int viewMode_ = 0;
    bool blindLock_ = false;
    bool blindState_ = false;
    bool deviceAway_ = false;
    std::vector<int> insertPoints_;
    std::vector<int> effectKinds_;
    std::vector<int> ampModels_;
    std::unique_ptr<IMuteSolo> muteSolo_;
    std::unique_ptr<IEffectManager> effectManager_;
    std::unique_ptr<IMasterEffectManager> masterEffectManager_;
    std::unique_ptr<SceneMemory> sceneMemory_;
};

} // namespace qb::app
