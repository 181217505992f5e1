// The about page's status observer: hands the device's firmware versions (status type 1) to
// the page, which stores them under its own lock and shows them on the GUI thread.
#pragma once

#include "app/core/UncountedObserver.h"
#include "memapi/IQBMemAPI.h"

#include <cstdint>

namespace qb::app {

// What the about page offers the observer.
class FirmwareVersionReceiver {
public:
    // [receive-thread, lock held] type 1; versions: the boot, main and sub firmware versions
    // (UTF-16, any may be null), valid during the call only; value: the status value. Must only
    // store and post.
    virtual void setFirmwareVersions(int type, const char16_t* const* versions, int value) = 0;

protected:
    ~FirmwareVersionReceiver() = default;
};

class FirmVersionObserver : public UncountedObserver<IStatusObserver> {
public:
    explicit FirmVersionObserver(FirmwareVersionReceiver* receiver);

    // [receive-thread | driver-thread, lock held] Type 1 goes to the receiver; others are
    // ignored. E_FAIL for a null receiver, else 0.
    HRESULT onStatusChanged(std::uint32_t type, const void* data, std::int32_t value) override;

private:
    FirmwareVersionReceiver* receiver_;
};

} // namespace qb::app
