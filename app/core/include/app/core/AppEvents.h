// The custom Qt event types of the application, all posted with QCoreApplication::postEvent
// and handled on the GUI thread in the receiver's customEvent. A receiver tells them apart by
// the type number alone; 1002, 1009 and 1011 are not used.
#pragma once

#include <QEvent>

namespace qb::app {

enum AppEventType : int {
    kChFxTypeUpdateEvent = 1000, // plain: a strip's effect type changed (to the effect module)
    kFxEvent = 1001, // FxEvent: an effect parameter changed (to an effect window)
    kDeviceAcquiredEvent = 1003, // plain: the switcher owns the device (to the main window)
    kDeviceRequestedEvent = 1004, // plain: the host side asks for the device (to the main window)
    kParamChangeEvent = 1005, // ParamChangeEvent: a bound parameter changed (to its control)
    kMeterEvent = 1006, // MeterEvent: meter values (to a meter controller)
    kStoreCompletedEvent = 1007, // StatusObserverEvent: the status word (to the area manager)
    kStartupDisableEvent = 1008, // plain: start-up with the console disabled (to the main window)
    kDeviceReadyEvent = 1010, // StatusObserverEvent: firmware versions known (to the area manager)
    kAboutVersionsEvent = 1010, // plain: the about page's own, once it stored the versions
    kConnectionStatusEvent = 1012, // StatusObserverEvent: non-zero device present, 0 gone
    kSampleRateEvent = 1013, // StatusObserverEvent: sample-rate index 0..5
};

constexpr QEvent::Type eventType(AppEventType type)
{
    return static_cast<QEvent::Type>(type);
}

} // namespace qb::app
