#pragma once
// The extension's module-wide texts: option lists of list-type host values, the device's
// input port names, the driver, skin and host names and the empty text. Each is a UTF-16
// copy that the SDK's constant-string table made from one 8-bit literal and keeps for the
// module's life (one literal, one pointer). They are made in a fixed order by the module's
// load-time initialisation, together with the extension's code pages, and never change;
// read them only after load (not from other objects' static initialisation). [any-thread]

#include "sdk/base/Types.h"

namespace qb::extension {

// Option lists, each ended by a null entry.
extern const Kolvarden::char16* const kReverbTypeTexts[4]; // "reverbType": Hall, Room, Plate
extern const Kolvarden::char16* const kHpfTexts[6]; // "hpf": " 40Hz" ... " 120Hz"
extern const Kolvarden::char16* const kInputLevelTexts[3]; // "inputLevel": " +4dBu", "-10dBV"
// "effectType" of a mono input: ChStrp, Clean, Crnch, Lead, Drive.
extern const Kolvarden::char16* const kEffectTypeTexts[6];
// "effectType" of a stereo pair: ChStrp only (the same text as in kEffectTypeTexts).
extern const Kolvarden::char16* const kChannelStripOnlyTexts[2];
// Row names of the reverb-routing matrix.
extern const Kolvarden::char16* const kReverbOutputTexts[2];
// The device's four input ports, "QB318 Input 1" to "QB318 Input 4" (no terminator).
extern const Kolvarden::char16* const kInputPortNames[4];
inline constexpr Kolvarden::int32 kInputPortCount = 4;

extern const Kolvarden::char16* const kOwnAsioDriverName; // "Orvane Kolvarden USB ASIO"
extern const Kolvarden::char16* const kSkinResourceName; // "qb318.krf"
extern const Kolvarden::char16* const kPorlixHostName; // "Porlix"
extern const Kolvarden::char16* const kEmptyText; // ""

// The name of input port index, or null outside 0..3.
const Kolvarden::char16* inputPortName(Kolvarden::int32 index);
// The number of entries of a null-ended list.
Kolvarden::int32 optionCount(const Kolvarden::char16* const* list);

} // namespace qb::extension
