/*
 * Passes each reported value and its text to the owning controller, or returns E_FAIL when there
 * is no owner.
 */
#include "app/console/MemObserver.h"

#include "app/console/AbstractController.h"

namespace qb::app {

MemObserver::MemObserver(AbstractController* owner)
    : owner_(owner)
{
}

HRESULT MemObserver::onValueChanged(std::uint16_t, std::uint16_t, std::int32_t value, const char16_t* text)
{
    if (!owner_)
        return E_FAIL;
    owner_->postParamChange(value, text);
    return S_OK;
}

} // namespace qb::app
