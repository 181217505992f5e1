#pragma once
// What a host channel's custom-pane controller asks of the extension: building the pane,
// its feature questions and its values. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {
class IHostValue;
}

namespace qb::extension {

class PValueContainer;

class OCustomPaneManager {
public:
    // Has the skin build the channel pane into parent with controller; where 1 or more is the
    // host's channel-settings window. True when built.
    virtual bool openCustomPane(
        Kolvarden::FUnknown* parent, Kolvarden::FUnknown* controller, Kolvarden::int32 where)
        = 0;
    // Whether the pane of host row channelType shows the part of that name.
    virtual bool hasCustomPaneItem(const Kolvarden::char8* name, Kolvarden::int32 channelType) = 0;
    // Keeps container as the row's and creates the row's values in it; true.
    virtual bool registerCustomPaneValues(PValueContainer* container, Kolvarden::int32 row) = 0;
    // The user changed value (attached under id) in the pane of row; true when applied.
    virtual bool onCustomPaneValueChanged(
        Kolvarden::IHostValue* value, Kolvarden::int32 id, Kolvarden::int32 row)
        = 0;
    // The container goes away with its pane's controller.
    virtual void forgetCustomPaneValues(PValueContainer* container, Kolvarden::int32 row) = 0;

protected:
    ~OCustomPaneManager() = default;
};

} // namespace qb::extension
