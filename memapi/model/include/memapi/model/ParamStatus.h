// Write flags, write modes and the status codes of the parameter-memory model.
#pragma once

#include <cstdint>

namespace qb::mem {

// Write flags (16-bit argument of every write).
enum WriteFlags : std::uint16_t {
    WriteClamp = 1, // out-of-range results take the nearer bound instead of failing
    WriteRelative = 2, // the value is added to the stored one
    WriteForce = 4, // counts as a change even when the stored bytes stay the same
};

// Write modes: with WriteModeNotify the change is marked for observers. Interface writes use
// WriteModeInterface, private images WriteModePrivate.
enum WriteMode : std::uint16_t {
    WriteModePrivate = 0,
    WriteModeNotify = 4,
    WriteModeInterface = 6,
};

// readValue queries.
enum class ReadWhat : int {
    Size = 1,
    Signedness = 2,
    Max = 3,
    Min = 4,
    Default = 5,
    ElementCount = 6,
    Value = 7,
};

// Statuses: 0 and positive succeed; writes OR the statuses of every instance they touch, so
// any negative part makes the whole result negative.
enum ParamStatus : std::int32_t {
    StatusOk = 0,
    StatusClampedMax = 2, // stored the upper bound
    StatusClampedMin = 3, // stored the lower bound
    StatusBadQuery = -1, // unknown readValue query
    StatusBadPlace = -2, // place outside the image, or a size other than 1, 2 or 4
    StatusBadChannel = -3, // channel not an instance of the parameter's block
    StatusBadIndex = -4, // element index beyond the array
    StatusBadGroup = -5, // group missing or empty
    StatusRange = -6, // out of range without the clamp flag; nothing stored
    StatusBadArgument = -7, // effect operation with a channel or insert point out of range
    StatusBadAddress = -8, // address 163 or above
    StatusNoMemory = -9, // a private image could not be allocated
};

// Effect-slot operation results (negative as 32-bit statuses).
enum EffectStatus : std::uint32_t {
    EffectDone = 0,
    EffectRefusedHeld = 0x80008000, // sample rate too high, or already held at this point
    EffectNothingToRemove = 0x80008001,
    EffectNoUnits = 0x80008002, // not enough DSP units, or the guitar effect is in use
    EffectHoldsStrip = 0x80008003, // guitar requested on a channel holding a channel strip
    EffectHoldsGuitar = 0x80008004, // channel strip requested on the guitar's channel
    EffectRefusedType = 0x80008005, // guitar on a paired channel, or an unknown effect type
};

constexpr std::int32_t effectStatus(EffectStatus s)
{
    return static_cast<std::int32_t>(s);
}

// Answers of the DSP resource check.
enum EffectResource : std::uint32_t {
    ResourceFits = 0,
    ResourceRateOrHeld = 0x10, // sample rate too high, or the channel holds this kind already
    ResourceNoUnits = 0x100,
    ResourceReplacesOther = 0x1000, // fits only in place of the other kind this channel holds
    ResourceRefused = 1, // paired channel (guitar), unknown kind, channel above 3
};

// Effect types (kinds) of insertEffect, removeEffect and checkEffectResource.
enum EffectKind : int {
    EffectKindChannelStrip = 0,
    EffectKindGuitar = 1,
};

} // namespace qb::mem
