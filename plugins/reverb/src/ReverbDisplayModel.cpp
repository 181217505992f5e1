/*
 * Keeps the reverb's parameters as clamped steps and derives the filter and decay curves from
 * them. There is one decay model per type, and only current_ receives changes, so setType() sends
 * it the stored steps again. The two ratio shelves feed the decay model: updateGains() reads them
 * at each layer's frequency and passes on factors for the reverb time. The high-pass and low-pass
 * shape only filterDb().
 */
#include "reverb/ReverbDisplayModel.h"

#include <algorithm>
#include <cmath>

#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"

namespace qb::reverb {
namespace {

constexpr double kMuted = -100.0; // what a filter answers where it has no response

// The ratio steps are tenths: 10 is a flat shelf.
double ratioGainDb(int32_t step)
{
    const double ratio = double(step) * 0.1;
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : kMuted;
}

} // namespace

ReverbDisplayModel::ReverbDisplayModel()
{
    for (int32_t t = 0; t < kReverbTypeCount; ++t)
        models_[size_t(t)] = std::make_unique<ReverbDecayModel>(ReverbType(t));
    current_ = models_[0].get();
    // The ranges of these steps do not start at 0, so each begins at its lowest value.
    steps_[kParamLpf] = 34;
    steps_[kParamHighRatio] = 1;
    steps_[kParamLowRatio] = 1;
    steps_[kParamLowFreq] = 1;
    steps_[kParamMix] = 1;
    // setType() does not touch these two filters, so they are designed here.
    setHpf(steps_[kParamHpf]);
    setLpf(steps_[kParamLpf]);
    setType(ReverbType::kHall);
}

ReverbDisplayModel::~ReverbDisplayModel() = default;

void ReverbDisplayModel::setType(ReverbType type)
{
    const int32_t t = std::clamp(int32_t(type), 0, kReverbTypeCount - 1);
    type_ = ReverbType(t);
    current_ = models_[size_t(t)].get();
    // The model just chosen may have missed changes made while another was current.
    setReverbTime(steps_[kParamReverbTime]);
    setInitialDelay(steps_[kParamInitialDelay]);
    setRoomSize(steps_[kParamRoomSize]);
    setDecay(steps_[kParamDecay]);
    setHighRatio(steps_[kParamHighRatio]);
    setLowRatio(steps_[kParamLowRatio]);
    // Each of these three calls recomputes the gains from the filters as they stand; after this
    // last one both shelves match the stored steps.
    setLowFreq(steps_[kParamLowFreq]);
}

void ReverbDisplayModel::setReverbTime(int32_t step)
{
    steps_[kParamReverbTime] = std::clamp(step, 0, 69);
    current_->setReverbTime(steps_[kParamReverbTime]);
}

void ReverbDisplayModel::setInitialDelay(int32_t step)
{
    steps_[kParamInitialDelay] = std::clamp(step, 0, 127);
    initialDelayMs_ = reverb::initialDelayMs(steps_[kParamInitialDelay]);
    current_->setInitialDelay(initialDelayMs_);
}

void ReverbDisplayModel::setDiffusion(int32_t step)
{
    steps_[kParamDiffusion] = std::clamp(step, 0, 10);
}

void ReverbDisplayModel::setRoomSize(int32_t step)
{
    steps_[kParamRoomSize] = std::clamp(step, 0, 31);
    current_->setRoomSize(steps_[kParamRoomSize]);
}

void ReverbDisplayModel::setDecay(int32_t step)
{
    steps_[kParamDecay] = std::clamp(step, 0, 63);
    current_->setDecay(steps_[kParamDecay]);
}

void ReverbDisplayModel::setHpf(int32_t step)
{
    steps_[kParamHpf] = std::clamp(step, 0, 52);
    hpfHz_ = hpfFrequency(steps_[kParamHpf]);
    hpf_.designOnePoleHighpass(hpfHz_, kRate);
}

void ReverbDisplayModel::setLpf(int32_t step)
{
    steps_[kParamLpf] = std::clamp(step, 34, 60);
    lpfHz_ = lpfFrequency(steps_[kParamLpf]);
    lpf_.designOnePoleLowpass(lpfHz_, kRate);
}

void ReverbDisplayModel::setHighRatio(int32_t step)
{
    steps_[kParamHighRatio] = std::clamp(step, 1, 10);
    highRatio_.designHighShelf1(kHighShelfHz, ratioGainDb(steps_[kParamHighRatio]), kRate);
    updateGains();
}

void ReverbDisplayModel::setLowRatio(int32_t step)
{
    steps_[kParamLowRatio] = std::clamp(step, 1, 14);
    designLowShelf();
    updateGains();
}

void ReverbDisplayModel::setLowFreq(int32_t step)
{
    steps_[kParamLowFreq] = std::clamp(step, 1, 59);
    lowFreqHz_ = lowFreqFrequency(steps_[kParamLowFreq]);
    // The shelf depends on both frequency and ratio, so either setter designs it anew before the
    // gains are read from it.
    designLowShelf();
    updateGains();
}

void ReverbDisplayModel::setMix(int32_t step)
{
    steps_[kParamMix] = std::clamp(step, 1, 127);
}

void ReverbDisplayModel::setStep(int32_t parameter, int32_t step)
{
    switch (parameter) {
    case kParamReverbTime:
        setReverbTime(step);
        break;
    case kParamInitialDelay:
        setInitialDelay(step);
        break;
    case kParamDecay:
        setDecay(step);
        break;
    case kParamRoomSize:
        setRoomSize(step);
        break;
    case kParamDiffusion:
        setDiffusion(step);
        break;
    case kParamHpf:
        setHpf(step);
        break;
    case kParamLpf:
        setLpf(step);
        break;
    case kParamHighRatio:
        setHighRatio(step);
        break;
    case kParamLowRatio:
        setLowRatio(step);
        break;
    case kParamLowFreq:
        setLowFreq(step);
        break;
    case kParamMix:
        setMix(step);
        break;
    // Parameters with no step here, such as bypass, are ignored.
    default:
        break;
    }
}

int32_t ReverbDisplayModel::getStep(int32_t parameter) const
{
    return parameter >= 0 && parameter < int32_t(steps_.size()) ? steps_[size_t(parameter)] : 0;
}

double ReverbDisplayModel::filterDb(double hz) const
{
    // The filters count as connected in series, so their gains in dB add up.
    return hpf_.magnitudeDb(hz, kRate) + lpf_.magnitudeDb(hz, kRate);
}

double ReverbDisplayModel::ratioDb(double hz) const
{
    return highRatio_.magnitudeDb(hz, kRate) + lowRatio_.magnitudeDb(hz, kRate);
}

double ReverbDisplayModel::reverbTimeFactor(double hz) const
{
    const double db = ratioDb(hz);
    // 0 dB leaves the reverb time as it is and -20 dB cuts it to a tenth. kMuted is a marker,
    // tested exactly, and gives a true 0 instead of 0.00001.
    return db == kMuted ? 0.0 : std::pow(10.0, db / 20.0);
}

void ReverbDisplayModel::designLowShelf()
{
    lowRatio_.designLowShelf1(lowFreqHz_, ratioGainDb(steps_[kParamLowRatio]), kRate);
}

void ReverbDisplayModel::updateGains()
{
    std::array<double, kDecayLayers> gains {};
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = reverbTimeFactor(kDecayLayerHz[i]);
    // Only the current model gets the gains; another one catches up when setType() selects it.
    current_->setFrequencyGains(gains);
}

} // namespace qb::reverb
