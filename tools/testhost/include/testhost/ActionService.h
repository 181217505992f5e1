#pragma once
// The host's action service: the harness fires menu and command actions at the registered
// handlers (DispatchList rules). [main-thread]

#include <memory>
#include <string>

#include "extension/IActionService.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class ActionService : public HostObject<Kolvarden::IActionService> {
public:
    explicit ActionService(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult registerActionHandler(Kolvarden::IActionHandler* handler) override;
    Kolvarden::tresult unregisterActionHandler(Kolvarden::IActionHandler* handler) override;

    // Offers the action to every handler; true when one of them answered kResultOk.
    bool fire(const std::string& category, const std::string& name, bool query);
    size_t handlerCount() const { return handlers_.size(); }

private:
    std::shared_ptr<CallLog> log_;
    DispatchList<Kolvarden::IActionHandler*> handlers_;
};

} // namespace qb::testhost
