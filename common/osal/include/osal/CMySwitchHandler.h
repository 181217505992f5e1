#pragma once
// The mixer application's switcher handler: reports the switcher's rounds to a callback
// (which only posts events to the main window) and hands the device over at once from a
// short hand-over thread, without waiting for the GUI thread to close the device. Writes
// "will set.\n" and "did set.\n" to stderr around each hand-over.

#include "osal/CDQSwitcherHandler.h"
#include "osal/DQTypes.h"

class CDQEvent;
class CDQThread;
class QObject;

class CMySwitchHandler : public CDQSwitcherHandler {
public:
    // Codes passed to the callback.
    enum : int {
        kCodeAcquired = 2, // the application now owns the device
        kCodeRequested = 3, // the host side asks for the device
        kCodeReleased = 4, // the application has released the device
    };
    // [switcher-thread] Must return at once (post, never wait for the GUI thread).
    using Callback = void (*)(int code, QObject* receiver);

    // Creates (or opens) the hand-over event kSwitchHandOverEventName. A null callback
    // reports nothing.
    CMySwitchHandler(Callback callback, QObject* receiver);
    ~CMySwitchHandler() override;
    CMySwitchHandler(const CMySwitchHandler&) = delete;
    CMySwitchHandler& operator=(const CMySwitchHandler&) = delete;

    // [any-thread] Sets the hand-over event; the main window calls it once it has closed the
    // device after a request.
    void setHandOverEvent();

    void onStopRequested() override; // sets the hand-over event
    void beforeAcquire() override { }
    void onAcquired() override; // callback(kCodeAcquired)
    // Resets the hand-over event, reports kCodeRequested, starts the hand-over thread and
    // waits for the event; returns once the hand-over thread has ended.
    void onRequested() override;
    void afterRelease() override; // callback(kCodeReleased)

    // The hand-over thread; parameter: the CDQEvent to set. Returns 0.
    static std::uint32_t handOverThreadProc(void* event);

private:
    void report(int code);

    Callback callback_;
    QObject* receiver_;
    CDQEvent* handOver_; // waited on by onRequested
    CDQEvent* setter_; // a second handle on the same event, set by the hand-over thread
    CDQThread* handOverThread_;
};
