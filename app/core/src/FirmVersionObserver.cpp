/*
 * Hands version reports straight to the receiver on the calling thread; other types are accepted
 * and dropped, and a null receiver gives E_FAIL.
 */
#include "app/core/FirmVersionObserver.h"

namespace qb::app {

FirmVersionObserver::FirmVersionObserver(FirmwareVersionReceiver* receiver)
    : receiver_(receiver)
{
}

HRESULT FirmVersionObserver::onStatusChanged(std::uint32_t type, const void* data, std::int32_t value)
{
    if (!receiver_)
        return E_FAIL;
    if (type == kMemStatusVersions)
        receiver_->setFirmwareVersions(int(type), static_cast<const char16_t* const*>(data), value);
    return S_OK;
}

} // namespace qb::app
