#pragma once
// How the toolkit's keys and button states reach a framework editor: the character and key
// number of a key record, and the framework's button and modifier bits.

#include <cstdint>

#include "gui/platform/OEventImp.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden::Vst {

// The character the editor sees: control characters and the numeric pad by virtual key, any
// other key the low byte of the record's character.
char toCharacterCode(const VstKeyCode& key);
// The framework key number (0: none); a control character in the record decides over the
// virtual key.
int32_t toFrameworkVirtualKey(const VstKeyCode& key);
// Shift 1, Control 2, Alt 4, the command key 8, from the record's modifiers.
OModifierKeys keyModifiers(const VstKeyCode& key);
// Primary 1, middle 2, secondary 4 from a toolkit button state, and 8 for its double-click
// mark.
OMouseButtons stateButtons(CButtonState state);
// Shift 1, Control 2, Alt 4 and 8 for the state's 128 bit.
OModifierKeys stateModifiers(CButtonState state);

} // namespace Kolvarden::Vst
