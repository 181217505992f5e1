/*
 * Builds the objects the reverb tests share: register snapshots, a wired effect instance, audio
 * buffers and a locale switch. The register helpers run a fresh calculator against an emulation
 * and copy out what it derived, so two calculations compare with one ==. The instance and the
 * locale undo their set-up in their destructors.
 */
#include "support/ReverbFixtures.h"

#include <clocale>

#include "framework/OVuBuffer.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbParameters.h"

// The module's factory hook: the tests make their factories directly, so this one only
// satisfies the framework.
OWqzFactory* newPluginFactory()
{
    return new qb::reverb::OSReverbFactory(qb::reverb::reverbBuild(qb::reverb::ReverbType::kHall));
}

namespace qb::test {

Registers registersOf(const reverb::CEmuSReverb& emulation)
{
    Registers r;
    for (int32_t i = 0; i < reverb::CEmuSReverb::kCoefficientCount; ++i)
        r.c[size_t(i)] = emulation.getCoefficient(i);
    for (int32_t i = 0; i < reverb::CEmuSReverb::kAddressCount; ++i)
        r.a[size_t(i)] = emulation.getAddress(i);
    return r;
}

Steps presetSteps(int32_t program)
{
    const ProgramDescriptor& p = reverb::reverbProgramDescriptors()[size_t(program)];
    Steps s {};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int32_t(p.values[i]);
    return s;
}

Registers calculated(ReverbType type, int32_t rate, const Steps& steps)
{
    // The calculator writes its results into this emulation, so the snapshot is taken from the
    // emulation and not from the calculator.
    reverb::CEmuSReverb emulation;
    reverb::CFxSReverb calculator(&emulation, type);
    calculator.setSampleRate(rate);
    for (size_t i = 0; i < steps.size(); ++i)
        calculator.setValue(int32_t(i), steps[i]);
    return registersOf(emulation);
}

ReverbInstance::ReverbInstance(ReverbType type)
    : factory_(reverb::reverbBuild(type))
{
    effect_ = static_cast<reverb::OSReverbEffect*>(factory_.createEffect(&link_));
    // The returned storage is not kept here; storage() reaches it through the effect.
    factory_.createParameterStorage(effect_, 2);
    OPluginCore* core = factory_.createPluginCore(effect_);
    effect_->createVuBuffer(2);
    int32_t in = 2, out = 2;
    effect_->setChannelCounts(&in, &out);
    effect_->attachCore(core);
    effect_->initialize();
}

ReverbInstance::~ReverbInstance()
{
    // The effect releases what it holds before it is deleted; factory_ and link_ are destroyed
    // only after this body, so both outlive it.
    effect_->releaseAll();
    delete effect_;
}

reverb::CSReverb& ReverbInstance::core()
{
    return *static_cast<reverb::CSReverb*>(effect_->getCore());
}

float ReverbInstance::meter(int32_t index)
{
    return effect_->getVuBuffer()->getValue(index);
}

StereoBlock::StereoBlock(int32_t frames, float left, float right)
{
    in[0].assign(size_t(frames), left);
    in[1].assign(size_t(frames), right);
    // Outputs start at -9, well outside the usual range of -1 to 1, so a sample that processing
    // left unwritten stands out.
    out[0].assign(size_t(frames), -9.0f);
    out[1].assign(size_t(frames), -9.0f);
    for (int c = 0; c < 2; ++c) {
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }
}

OProcessRecord StereoBlock::record(int32_t channels)
{
    // The record points into this block, so the block must outlive it and its vectors must not be
    // resized meanwhile.
    OProcessRecord r;
    r.inputs = inputs;
    r.outputs = outputs;
    r.inputChannels = channels;
    r.outputChannels = channels;
    r.frames = int32_t(in[0].size());
    r.silenceFlags = 3;
    return r;
}

CommaDecimalLocale::CommaDecimalLocale()
{
    // A later setlocale call may overwrite the returned string, so it is copied before the locale
    // changes.
    const char* current = std::setlocale(LC_ALL, nullptr);
    previous_ = current != nullptr ? current : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && *std::localeconv()->decimal_point == ',';
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    std::setlocale(LC_ALL, previous_.c_str());
}

} // namespace qb::test
