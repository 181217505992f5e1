#pragma once
// Names of the standard speaker arrangements.

#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

// The arrangement's short name ("Stereo", "5.1") or, with speaker names, its speakers in bit
// order ("L R C Ls Rs Cs"); the empty text for a mask outside the table. Static storage.
const char8* getSpeakerArrangementName(SpeakerArrangement arrangement, bool withSpeakerNames);

// Rows of the table, for listing them.
int32 speakerArrangementCount();
SpeakerArrangement speakerArrangementAt(int32 index);

} // namespace Kolvarden::Vst
