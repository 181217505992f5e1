/*
 * Turns driver callbacks into work for the rest of the program: received bytes go to the receive
 * thread's queue, a status change becomes a sample-rate report and a device-list change becomes a
 * presence report. While an event is handled, LinkCallbackScope marks the thread, which is how
 * UsbBulkLink::ownsCurrentThread recognises a call from inside a callback. disconnect() may clear
 * the link and status pointers at any moment, so each notify works from values it has loaded.
 */
#include "UsbBulkObservers.h"

#include "memapi/device/MidiReceiveThread.h"
#include "memapi/device/UsbBulkLink.h"
#include "text/Trace.h"

namespace qb::mem {

namespace {

thread_local const UsbBulkLink* t_callbackOf = nullptr;

} // namespace

LinkCallbackScope::LinkCallbackScope(const UsbBulkLink* link)
    : previous_(t_callbackOf)
{
    t_callbackOf = link;
}

LinkCallbackScope::~LinkCallbackScope()
{
    // Puts back the earlier value instead of null, so an outer scope on the same thread still
    // holds after a nested one ends.
    t_callbackOf = previous_;
}

bool LinkCallbackScope::inside(const UsbBulkLink* link)
{
    // Outside a callback the marker is null, so without the first test a null link would count as
    // inside.
    return link != nullptr && t_callbackOf == link;
}

UsbBulkPortObserver::UsbBulkPortObserver(
    MidiReceiveThread* receiver, IStatusObserver* status, UsbBulkLink* link)
    : LinkObserver(IID_IUsbBulkPortObserver, status, link)
    , receiver_(receiver)
{
    qb::text::trace("UsbBulkPortObserver::UsbBulkPortObserver() Constructor called - useCount: 1\n");
}

UsbBulkPortObserver::~UsbBulkPortObserver()
{
    // Runs at the last Release, so a driver that still holds a reference delays it past the link's
    // own release.
    delete receiver_;
}

HRESULT UsbBulkPortObserver::notify(uint32_t, uint32_t event, uintptr_t argument, void*)
{
    LinkCallbackScope scope(link_.load());
    if (event == kUsbEventWriteDone)
        return S_OK;
    if (event != kUsbEventReceived)
        return E_FAIL;
    const auto* received = reinterpret_cast<const UsbBulkReceived*>(argument);
    if (!received || !received->bytes || received->length == 0 || !receiver_)
        return E_FAIL;
    receiver_->queueData(received->bytes, received->length);
    return S_OK;
}

UsbBulkDevObserver::UsbBulkDevObserver(IStatusObserver* status, UsbBulkLink* link)
    : LinkObserver(IID_IUsbBulkDevObserver, status, link)
{
    qb::text::trace("UsbBulkDevObserver::UsbBulkDevObserver() Constructor called - useCount: 1\n");
}

HRESULT UsbBulkDevObserver::notify(uint32_t event, uint32_t, void*)
{
    if (event != kUsbEventStatusChanged)
        return E_FAIL;
    UsbBulkLink* link = link_.load();
    LinkCallbackScope scope(link);
    // One load serves both the test and the call, so a disconnect() in between cannot turn the
    // pointer null.
    IStatusObserver* status = status_.load();
    int32_t rate = 0;
    if (status && link && link->readSampleRate(rate))
        status->onStatusChanged(kMemStatusSampleRate, nullptr, rate);
    return S_OK;
}

UsbBulkObserver::UsbBulkObserver(IStatusObserver* status, UsbBulkLink* link)
    : LinkObserver(IID_IUsbBulkObserver, status, link)
{
    qb::text::trace("UsbBulkObserver::UsbBulkObserver() Constructor called - useCount: 1\n");
}

HRESULT UsbBulkObserver::notify(uint32_t event, uint32_t, void*)
{
    if (event != kUsbEventDevicesChanged)
        return E_FAIL;
    UsbBulkLink* link = link_.load();
    LinkCallbackScope scope(link);
    IStatusObserver* status = status_.load();
    if (status && link)
        status->onStatusChanged(kMemStatusPresence, nullptr, link->isDevicePresent() ? 1 : 0);
    return S_OK;
}

} // namespace qb::mem
