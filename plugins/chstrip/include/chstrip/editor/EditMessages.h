#pragma once
// The messages the channel strip's controls send their editor besides values (the sender is
// the control): an edit or guide begins and ends, and a value field's edit gesture begins,
// goes on and ends; and the keys that step a value.

#include <cstdint>

#include "gui/widgets/OControl.h"

namespace qb::chstrip {

enum EditMessage : int32_t {
    kMessageEditEnds = 0,
    kMessageEditBegins = 1,
    kMessageFieldBegins = 2,
    kMessageFieldContinues = 3,
    kMessageFieldEnds = 4,
};

// The sender a message carries, and the control it names.
inline intptr_t messageSender(OControl* control)
{
    return reinterpret_cast<intptr_t>(control);
}
inline OControl* messageControl(intptr_t sender)
{
    return reinterpret_cast<OControl*>(sender);
}

// The keys that step a knob or a field: Page Down, Page Up, Up and Down.
inline bool isStepKey(int32_t keyCode)
{
    return keyCode == kOKeyPageDown || keyCode == kOKeyPageUp || keyCode == kOKeyUp || keyCode == kOKeyDown;
}

} // namespace qb::chstrip
