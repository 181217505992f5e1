#pragma once
// What the hardware-setup window's controller asks of the extension: its values, its feature
// questions and the conversion of typed texts by the device's own rules. [main-thread]

#include "sdk/base/Types.h"

namespace Kolvarden {
class IHostValue;
class IPlugController;
}

namespace qb::extension {

class PValueContainer;

class OHWSetupManager {
public:
    // Whether the page shows the part of that name.
    virtual bool hasHWSetupItem(const Kolvarden::char8* name) = 0;
    // Keeps container as the page's and creates the page's values in it; true.
    virtual bool registerHWSetupValues(PValueContainer* container, Kolvarden::IPlugController* controller)
        = 0;
    // The user changed value (attached under id); true when the change was applied.
    virtual bool onHWSetupValueChanged(Kolvarden::IHostValue* value, Kolvarden::int32 id) = 0;
    // The device's value of a typed text of parameter; false when it means nothing.
    virtual bool convertHWSetupText(Kolvarden::int32 parameter, Kolvarden::int32 ignored,
        const Kolvarden::char16* text, Kolvarden::int32* value)
        = 0;
    // The container goes away with its window's controller.
    virtual void forgetHWSetupValues(PValueContainer* container) = 0;

protected:
    ~OHWSetupManager() = default;
};

} // namespace qb::extension
