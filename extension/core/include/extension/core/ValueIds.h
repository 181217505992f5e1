#pragma once
// The ids of the host values of the hardware-setup window and of a channel pane (the ids the
// values are attached to their controller under), with their names.

#include "sdk/base/Types.h"

namespace qb::extension {

// Hardware-setup window
inline constexpr Kolvarden::int32 kValuePageSelect = 2000; // "pageSelect", stepped 0..4
inline constexpr Kolvarden::int32 kValuePageSelectRR = 2001; // "pageSelectRR", on/off
inline constexpr Kolvarden::int32 kValuePageSelectSt = 2002; // "pageSelectSt", on/off
inline constexpr Kolvarden::int32 kValueReverbMatrix = 3100; // "reverbMatrix", matrix
inline constexpr Kolvarden::int32 kValueReverbLevel0 = 3101; // "reverbLevel0", FxRevBus1Level
inline constexpr Kolvarden::int32 kValueEButton = 3103; // "eButton": the reverb editor is open
inline constexpr Kolvarden::int32 kValueReverbType = 3104; // "reverbType", FxRevType
inline constexpr Kolvarden::int32 kValueReverbTime = 3105; // "reverbTime", FxRevTime
inline constexpr Kolvarden::int32 kValueReverbDestination = 3106; // "reverbDestination", PatchFxSend
inline constexpr Kolvarden::int32 kValueHpf = 4000; // "hpf", ChHpfFreq
inline constexpr Kolvarden::int32 kValueInputLevel = 4001; // "inputLevel", HaInputGain of unit 1
inline constexpr Kolvarden::int32 kValueLoopBack = 4002; // "loopBack", PatchLoopbackMode

// Channel pane
inline constexpr Kolvarden::int32 kValuePhaseInvert = 10000; // "phaseInvert", ChPhaseOnf
inline constexpr Kolvarden::int32 kValueHighPassFilter = 10001; // "highPassFilter", ChHpfOnf
inline constexpr Kolvarden::int32 kValueReverbSend = 10002; // "reverbSend", ChSendFxBusLevel
inline constexpr Kolvarden::int32 kValueEditReverb = 10003; // "editReverb": the reverb editor is open
inline constexpr Kolvarden::int32 kValuePageReverb = 10005; // "pageReverb": opens the setup window
inline constexpr Kolvarden::int32 kValuePhantomPower = 10007; // "phantomPower", HaP48VOnf (shown)
inline constexpr Kolvarden::int32 kValueInsertMode = 10008; // "insertMode": 0 none, 1 post, 2 pre
inline constexpr Kolvarden::int32 kValueDriveAmount = 10009; // "driveAmount", FxCompDrive
inline constexpr Kolvarden::int32 kValueMorphFactor = 10010; // "morphFactor", FxMorphValue
inline constexpr Kolvarden::int32 kValueEditInsert = 10011; // "editInsert": the effect window is open
inline constexpr Kolvarden::int32 kValueEffectType = 10012; // "effectType": 0 strip, 1-4 amps
inline constexpr Kolvarden::int32 kValueCleanOutput = 10013; // "gcleanOutputLevel"
inline constexpr Kolvarden::int32 kValueCrunchOutput = 10014; // "gcrunchOutputLevel"
inline constexpr Kolvarden::int32 kValueDriveOutput = 10015; // "gdriveOutputLevel"
inline constexpr Kolvarden::int32 kValueLeadOutput = 10016; // "gleadOutputLevel"

} // namespace qb::extension
