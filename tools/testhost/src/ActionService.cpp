/*
 * Hands the actions that the harness fires to the handlers a module registered. Registering and
 * unregistering are passed on to shared helpers together with the log.
 */
#include "testhost/ActionService.h"

#include "testhost/Registration.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult ActionService::registerActionHandler(IActionHandler* handler)
{
    return registerIn(handlers_, handler, *log_, "action.registerActionHandler");
}

tresult ActionService::unregisterActionHandler(IActionHandler* handler)
{
    return unregisterFrom(handlers_, handler, *log_, "action.unregisterActionHandler");
}

bool ActionService::fire(const std::string& category, const std::string& name, bool query)
{
    bool handled = false;
    handlers_.forEach([&](IActionHandler* handler) {
        log_->add(
            log_->label(handler) + ".onAction \"" + category + "\" \"" + name + "\" " + (query ? "1" : "0"));
        // The call stands before the || so that each handler is reached even when an earlier one
        // answered kResultOk.
        handled = handler->onAction(category.c_str(), name.c_str(), query ? 1 : 0) == kResultOk || handled;
    });
    return handled;
}

} // namespace qb::testhost
