/*
 * Plain aliases, enumerators and constants that give the interfaces one fixed-width vocabulary,
 * with no state and nothing to run. The aliases are not distinct types, so the compiler accepts a
 * UnitID where a ProgramListID or a BusType is meant.
 */
#pragma once
// Value types shared by the audio-processing and edit-controller interfaces.

#include "sdk/base/Types.h"

namespace Kolvarden::Vst {

using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using ProgramListID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using KnobMode = int32;
using SpeakerArrangement = uint64; // one bit per speaker
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;

// kNumMediaTypes is the count of the entries before it, so it must stay last.
enum MediaTypes : MediaType { kAudio = 0, kEvent = 1, kNumMediaTypes };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 1ull << 19;
// Binary 11, the two lowest speaker bits; mono is bit 19 and so shares no bit with stereo.
inline constexpr SpeakerArrangement kStereo = 3;
} // namespace SpeakerArr

} // namespace Kolvarden::Vst
