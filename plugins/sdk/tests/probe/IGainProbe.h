#pragma once
// Test-only interface of the probe gain effect's two halves.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IGainProbe : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x5A0E1C3B, 0x7D2F4E61, 0x9B8A3C2D, 0x1E0F4A60);
    enum ParamIds : uint32 { kGainId = 0, kBypassId = 1 };
    // Sends text to the peer in a host "TextMessage"; the result of postToPeer, or kResultFalse
    // when the host made no message.
    virtual tresult sendText(const char8* text) = 0;
    // Copies the last text received from the peer (terminated, cut to size); its length.
    virtual int32 lastText(char8* out, int32 size) = 0;
    // Controller: one complete host edit of a parameter (begin, set, perform, end, dirty).
    virtual tresult edit(uint32 id, double valueNormalized) = 0;
    // Controller: ticks of its 20 ms timer so far, and whether the timer runs.
    virtual int32 timerTicks() = 0;
    virtual bool timerRunning() = 0;
    // Controller: editor views attached and not yet removed.
    virtual int32 editorsOpen() = 0;
    // Component: process calls made, and the gain and bypass the audio side uses now.
    virtual int32 blocksProcessed() = 0;
    virtual double currentGain() = 0;
    virtual bool currentBypass() = 0;
    // Component: the process setup in use.
    virtual void processSetup(double& sampleRate, int32& maxSamplesPerBlock, int32& sampleSize) = 0;
};

} // namespace Kolvarden
