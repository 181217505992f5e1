/*
 * Keeps the current view, output, mouse, insert and effect settings, announces them through
 * signals and writes the device-side ones through the memory API. The memory server comes first;
 * mute/solo, the effect managers and the scene memory are built after it and destroyed before it
 * is released. Layout channels and device channels are numbered separately, and kLayout leads from
 * the first to the second. Effect types are stored as a kind and a model and joined again when
 * turned into bytes.
 */
#include "app/core/SetupData.h"

#include "app/core/MemoryServerLink.h"
#include "app/core/MixLayout.h"
#include "app/core/SceneMemory.h"
#include "memapi/model/ParamAddress.h"

#include <array>

namespace qb::app {

namespace {

struct ChannelLayout {
    int deviceChannel;
    const char* name;
    const char* pairedName;
};

// Positions 0 to 3 have a device channel each; 4 to 7 all use device channel 0 and read the same
// whether paired or not.
constexpr std::array<ChannelLayout, 8> kLayout { {
    { 0, "ANLG 1", "ANLG1 + ANLG2" },
    { 1, "ANLG 2", "ANLG1 + ANLG2" },
    { 2, "ANLG 3", "ANLG3 + ANLG4" },
    { 3, "ANLG 4", "ANLG3 + ANLG4" },
    { 0, "DAW", "DAW" },
    { 0, "DAW", "DAW" },
    { 0, "MASTER", "MASTER" },
    { 0, "MASTER", "MASTER" },
} };

bool isLayoutChannel(int channel)
{
    return channel >= 0 && channel < int(kLayout.size());
}

// Stored split: kind 1 with model t - 1 for a guitar-amp type t >= 1, else kind t and model 0.
int kindOf(int type)
{
    // Type 3 becomes kind 1 with model 2, and type 0 stays kind 0 with model 0; appendChFxTypes
    // gets the type back as the sum, 1 + 2 = 3.
    return type <= 0 ? type : 1;
}

int modelOf(int type)
{
    return type <= 0 ? 0 : type - 1;
}

} // namespace

SetupData::SetupData(QObject* parent, SetupDataParts parts)
    : QObject(parent)
{
    const auto createServer = parts.createServer ? parts.createServer : createMemoryServer;
    // When the server cannot be made, the channel arrays stay empty and no helper object exists;
    // later methods test api_ for null before using it.
    if (!createServer(api_, model_))
        return;
    if (!api_ || !model_)
        return;
    insertPoints_.assign(4, 0);
    effectKinds_.assign(4, 0);
    ampModels_.assign(4, 0);
    if (parts.muteSolo)
        muteSolo_ = parts.muteSolo(*this);
    if (parts.effectManager)
        effectManager_ = parts.effectManager(*this);
    if (parts.masterEffectManager)
        masterEffectManager_ = parts.masterEffectManager(*this);
    // Comes after mute/solo because it takes that object's plain pointer, which may be null.
    sceneMemory_ = std::make_unique<SceneMemory>(this, muteSolo_.get());
    if (muteSolo_) {
        IMuteSolo* muteSolo = muteSolo_.get();
        connect(
            sceneMemory_.get(), &SceneMemory::sceneRecall, this, [muteSolo] { muteSolo->slotSceneRecall(); });
    }
}

SetupData::~SetupData()
{
    // The recall handler holds a plain pointer to the mute/solo object, so it is cut off before
    // that object is destroyed.
    if (sceneMemory_)
        sceneMemory_->disconnect(this);
    muteSolo_.reset();
    effectManager_.reset();
    masterEffectManager_.reset();
    sceneMemory_.reset();
    if (model_)
        model_->Release();
    if (api_)
        api_->Release();
}

void SetupData::setViewType(int type)
{
    // An unchanged value sends no signal. setSamplingFrequency does the same, while the two
    // mouse-control setters signal on every call.
    if (type == viewType_)
        return;
    viewType_ = type;
    Q_EMIT viewTypeChanged(type);
}

void SetupData::setSamplingFrequency(int index)
{
    if (index == samplingFrequency_)
        return;
    samplingFrequency_ = index;
    Q_EMIT samplingFrequencyChanged(index);
}

void SetupData::setKnobMouseControl(int mode)
{
    knobMouseControl_ = mode;
    Q_EMIT knobMouseControlChanged(mode);
}

void SetupData::setSliderMouseControl(int mode)
{
    sliderMouseControl_ = mode;
    Q_EMIT sliderMouseControlChanged(mode);
}

void SetupData::setOutputChannel(int value)
{
    // The device has kMixCount mixes; the meter patches and every mix-dependent control take
    // the output index as an offset, so another index would name unrelated parameters.
    if (value == outputChannel_ || value < 0 || value >= kMixCount)
        return;
    outputChannel_ = value;
    if (api_) {
        api_->setValue(mem::PatchMasterMeter, 0, value, 0, 0, true);
        api_->setValue(mem::PatchDawMeter, 0, value, 0, 0, true);
    }
    Q_EMIT outputChannelChanged(value);
}

void SetupData::setBlindEnabled(bool enabled)
{
    if (blindLock_)
        return;
    // Sent before blindState_ is updated, so a directly connected slot that reads the state still
    // finds the previous one.
    Q_EMIT blindEnabled(enabled);
    blindState_ = enabled;
}

void SetupData::setFxInsPoint(int channel, int point)
{
    if (!isFxChannel(channel))
        return;
    insertPoints_[channel] = point;
    Q_EMIT fxInsPointChanged(channel, point);
}

void SetupData::setFxInsPoints(const QByteArray& bytes, bool reset)
{
    // A short array leaves no old point standing: with 2 bytes, channels 2 and 3 go to 0, and
    // bytes past the fourth are ignored. The quint8 cast keeps 0x80 at 128 where a signed char
    // would give -128.
    for (int channel = 0; channel < int(insertPoints_.size()); ++channel)
        setFxInsPoint(channel, reset || channel >= bytes.size() ? 0 : int(quint8(bytes[channel])));
}

void SetupData::setChFxType(int channel, int type)
{
    if (!isFxChannel(channel))
        return;
    effectKinds_[channel] = kindOf(type);
    ampModels_[channel] = modelOf(type);
    Q_EMIT chFxTypeChanged(channel, type);
}

void SetupData::setChFxTypes(const QByteArray& bytes, bool reset)
{
    for (int channel = 0; channel < int(effectKinds_.size()); ++channel)
        setChFxType(channel, reset || channel >= bytes.size() ? 0 : int(quint8(bytes[channel])));
}

int SetupData::fxInsPoint(int channel) const
{
    return isFxChannel(channel) ? insertPoints_[channel] : 0;
}

int SetupData::chFxKind(int channel) const
{
    return isFxChannel(channel) ? effectKinds_[channel] : 0;
}

int SetupData::chFxTypeIndex(int channel) const
{
    // Types 0 and 1 both give index 0; chFxKind tells them apart, with 0 for the first and 1 for
    // the second.
    return isFxChannel(channel) && effectKinds_[channel] != 0 ? ampModels_[channel] : 0;
}

QByteArray SetupData::fxInsPointBytes() const
{
    QByteArray bytes;
    appendFxInsPoints(bytes);
    return bytes;
}

QByteArray SetupData::chFxTypeBytes() const
{
    QByteArray bytes;
    appendChFxTypes(bytes);
    return bytes;
}

void SetupData::appendFxInsPoints(QByteArray& bytes) const
{
    for (int point : insertPoints_)
        bytes.append(char(point & 0xFF));
}

void SetupData::appendChFxTypes(QByteArray& bytes) const
{
    // One low byte per channel, in channel order, which is the form setChFxTypes reads.
    for (size_t channel = 0; channel < effectKinds_.size(); ++channel)
        bytes.append(char((effectKinds_[channel] + ampModels_[channel]) & 0xFF));
}

void SetupData::setHpfAll(int value)
{
    if (!api_)
        return;
    for (uint16_t channel = 0; channel < 4; ++channel)
        api_->setValue(mem::ChHpfFreq, channel, value, 0, 0, true);
}

bool SetupData::isPaired(int channel) const
{
    if (!api_ || channel < 0 || channel >= 4)
        return false;
    int32_t value = 0;
    if (FAILED(api_->getValue(mem::ChPairOnf, uint16_t(physicalChannel(channel)), &value, 0)))
        return false;
    return value != 0;
}

void SetupData::copyMixSettings(int fromRow, int toRow)
{
    // Mix rows are offsets from each mix-1 parameter: only the device's mixes are rows.
    if (!api_ || fromRow < 0 || fromRow >= kMixCount || toRow < 0 || toRow >= kMixCount)
        return;
    // Each entry is the mix-1 address of a run with one parameter per mix, so row 2 of a base is
    // base + 2.
    static constexpr uint16_t kBases[] = { mem::ChSendMixBus1Onf, mem::DawSendMixBus1Onf,
        mem::ChSendMixBus1SoloOnf, mem::DawSendMixBus1SoloOnf, mem::ChSendMixBus1Pan, mem::DawSendMixBus1Bal,
        mem::ChSendMixBus1Level, mem::DawSendMixBus1Level, mem::MasterMixBus1Onf, mem::FxRevBus1Level,
        mem::MasterMixBus1Bal, mem::MasterMixBus1Level };
    auto copy = [&](uint16_t base, uint16_t deviceChannel) {
        int32_t value = 0;
        api_->getValue(uint16_t(base + fromRow), deviceChannel, &value, 0);
        api_->setValue(uint16_t(base + toRow), deviceChannel, value, 0, 0, true);
    };
    for (uint16_t base : kBases) {
        // These four belong to the mix as a whole and are copied once, at device channel 0; the
        // others are copied for each of the four analog channels.
        const bool master = base == mem::MasterMixBus1Onf || base == mem::FxRevBus1Level
            || base == mem::MasterMixBus1Bal || base == mem::MasterMixBus1Level;
        if (master) {
            copy(base, 0);
            continue;
        }
        for (int position = 0; position < 4; ++position)
            copy(base, uint16_t(physicalChannel(layoutChannel(position))));
    }
    if (muteSolo_)
        muteSolo_->copyRow(fromRow, toRow);
}

void SetupData::slotChGtrFxTypeChanged(UINT32 model)
{
    if (!api_)
        return;
    // The call names no channel, so the first one with a non-zero pre or post insert patch is
    // taken. The model counts from 0: model 2 is passed on as type 3.
    for (int channel = 0; channel < int(kLayout.size()); ++channel) {
        const auto deviceChannel = uint16_t(physicalChannel(channel));
        for (uint16_t address : { uint16_t(mem::ChGtrFxInsPrePatch), uint16_t(mem::ChGtrFxInsPostPatch) }) {
            int32_t value = 0;
            if (SUCCEEDED(api_->getValue(address, deviceChannel, &value, 0)) && value != 0) {
                setChFxType(channel, int(model) + 1);
                return;
            }
        }
    }
}

int SetupData::physicalChannel(int channel)
{
    // An index outside the table also gives 0, the device channel of ANLG 1, so the result alone
    // does not show a bad index.
    return isLayoutChannel(channel) ? kLayout[channel].deviceChannel : 0;
}

int SetupData::layoutChannel(int position)
{
    return position >= 0 && position <= 3 ? position : -1;
}

QString SetupData::channelName(int channel)
{
    return isLayoutChannel(channel) ? QString::fromLatin1(kLayout[channel].name) : QString();
}

QString SetupData::channelLabel(int channel, bool paired) const
{
    if (!isLayoutChannel(channel))
        return {};
    return QString::fromLatin1(paired ? kLayout[channel].pairedName : kLayout[channel].name);
}

int SetupData::stripGroup(int channel)
{
    if (channel <= 1)
        return 0;
    return channel <= 3 ? 1 : -1;
}

bool SetupData::fixedChannelOption(int channel, int* unit)
{
    // For other channels *unit is left as it was, so the caller must look at the result first.
    if (channel < 0 || channel > 1)
        return false;
    if (unit)
        *unit = 0;
    return true;
}

} // namespace qb::app
