#pragma once
// The generic state-chunk codec of the component adapter: tag "2620", one big-endian float
// per parameter, then the effect's own data. It reaches the component only through an
// accessor made for one state call. [main-thread]

#include "sdk/base/IBStream.h"

namespace Kolvarden::Vst {

class OVst3EffectWrapper;

// The component as the codec sees it. Made on the spot for one state call.
class OVst3EffectWrapperAccessorImp {
public:
    explicit OVst3EffectWrapperAccessorImp(OVst3EffectWrapper& component)
        : component_(component)
    {
    }
    virtual ~OVst3EffectWrapperAccessorImp() = default;

    // The stream's read and write; *done receives the bytes it reports.
    virtual tresult read(IBStream* stream, void* buffer, int32 length, int32* done);
    virtual tresult write(IBStream* stream, const void* buffer, int32 length, int32* done);
    virtual int32 getParameterCount();
    // The value as if the host had set it.
    virtual void setNormalized(int32 index, float value);
    virtual float getNormalized(int32 index);
    // The component's bypass update for the parameter.
    virtual void parameterChanged(int32 index);
    // The effect's own data behind the values.
    virtual void readExtraState(IBStream* stream);
    virtual void writeExtraState(IBStream* stream);
    // Whether the effect takes its data, the rest of stream, whole (OEffect::checkExtraState);
    // false without an effect. Reads only.
    virtual bool checkExtraState(IBStream* stream);
    // Sets the component's state-restored flag.
    virtual void endRestore(bool flag);

private:
    OVst3EffectWrapper& component_;
};

class OVst3ProtectedFuncImp {
public:
    virtual ~OVst3ProtectedFuncImp() = default;
    virtual tresult readState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) = 0;
    virtual tresult writeState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) = 0;
    // 0 when readState would take the stream whole, else 1; reads the stream, changes nothing.
    virtual tresult checkState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) = 0;
};

class OVst3MCFACTProtectedFuncImp : public OVst3ProtectedFuncImp {
public:
    // 1 without accessor or stream; the stream's error when the tag cannot be read; 1 for a
    // chunk that ends inside the values or holds a value outside 0..1 (nothing is applied
    // then); else every value, each with its bypass update, then the effect's data, and 0.
    tresult readState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) override;
    // 1 without accessor or stream; the result of the first write that fails or comes up
    // short; else 0.
    tresult writeState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) override;
    // 0 when the values are read as readState reads them and the effect takes the rest whole;
    // 1 otherwise (and without accessor or stream).
    tresult checkState(OVst3EffectWrapperAccessorImp* accessor, IBStream* stream) override;
};

} // namespace Kolvarden::Vst
