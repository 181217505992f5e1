#pragma once
// What differs between the four amp modules (LEAD, CRUNCH, CLEAN, DRIVE), and the
// description values the module factory and the host adapters read. Constant data:
// [any-thread]; the texts live as long as the module.

#include <cstdint>

#include "ampsim/AmpModel.h"

namespace qb::ampsim {

// A class id as the four 32-bit words of its registry form
// {w1-w2hi-w2lo-w3hi w3lo-w4}.
struct AmpClassId {
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
    uint32_t w4;
};

// The bitmaps a module carries that differ by model (type "PNG", looked up by name in
// any letter case); the knob, LED, meter, font and value-box bitmaps are the same for all.
struct AmpBitmaps {
    const char* background; // also the about picture's size
    const char* about;
    const char* switchStrip; // 69 x 74 per position
};

struct AmpBuild {
    AmpModel model;
    const char* moduleName; // the module file, without ".vst3"
    const char* pluginName; // the controller's name adds " Controller"
    uint32_t uniqueId; // four-character code, big-endian bytes ('dg03')
    const char* version; // the class version
    const char* shortVersion; // the about box's version
    const char* legalText; // the about box's second line
    const char* vendor;
    const char* vendorUrl;
    const char* vendorEmail;
    const char* category;
    int32_t stereo; // non-zero: buses "Stereo In" / "Stereo Out"
    int32_t meterCount; // meters the core publishes
    bool eventInput; // a "Midi In" bus
    AmpClassId processorId;
    AmpClassId controllerId;
    int32_t parameterCount; // before the meters
    int32_t effectTypeId; // reported to the device
    bool toneOversampling; // 2x tone stage at 48 kHz and below
    int32_t editorWidth, editorHeight;
    int32_t switchParameter; // the model's rotary switch
    int32_t switchPositions;
    AmpBitmaps bitmaps;
    int32_t shippedBits; // the architecture the model shipped for (all build for x86-64 here)
};

// The build of a model (kCount is not a model: LEAD's build answers).
const AmpBuild& ampBuild(AmpModel model);

// The controller class's name: the plug-in name and " Controller".
inline constexpr const char* kControllerNameSuffix = " Controller";

} // namespace qb::ampsim
