#pragma once
// Callbacks of the device switcher (CDQSwitcherLow). All but onStopRequested run on the
// switcher thread, in the order beforeAcquire, onAcquired, onRequested, afterRelease per
// round; they must not block for long (the device stays owned meanwhile).

class CDQSwitcherHandler {
public:
    virtual ~CDQSwitcherHandler() = default;

    // [any-thread] The thread that stops the switcher calls it once, before waiting for the
    // switcher thread; it must release anything the switcher thread may be waiting for.
    virtual void onStopRequested() { }
    // [switcher-thread] About to wait for the device.
    virtual void beforeAcquire() = 0;
    // [switcher-thread] The application now owns the device.
    virtual void onAcquired() = 0;
    // [switcher-thread] The host side asks for the device, or the switcher is stopping while
    // it owns it; the device is released when this returns.
    virtual void onRequested() = 0;
    // [switcher-thread] The device was released and the switcher keeps running.
    virtual void afterRelease() = 0;
};
