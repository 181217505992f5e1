#pragma once
// The application's event loop as the run loop of the hosted effect modules: each timer a
// QTimer, each descriptor handler a socket notifier, all on the GUI thread. Handlers are held
// with a reference while registered and while being called. One loop serves every instance
// of the plug-in; registrations come from the GUI thread only. [main-thread]

#include <QObject>

#include <map>
#include <memory>

#include "sdk/vst/IRunLoop.h"
#include "testhost/HostObject.h"

class QSocketNotifier;
class QTimer;

namespace qb::fxeditors {

class QtRunLoop : public qb::testhost::HostObject<Kolvarden::IRunLoop> {
public:
    QtRunLoop();

    // kInvalidArgument for null or a handler already registered.
    Kolvarden::tresult registerEventHandler(Kolvarden::IEventHandler* handler, int fd) override;
    Kolvarden::tresult unregisterEventHandler(Kolvarden::IEventHandler* handler) override;
    Kolvarden::tresult registerTimer(
        Kolvarden::ITimerHandler* handler, Kolvarden::uint64 milliseconds) override;
    Kolvarden::tresult unregisterTimer(Kolvarden::ITimerHandler* handler) override;

    int timerCount() const { return int(timers_.size()); }
    int eventHandlerCount() const { return int(watches_.size()); }

protected:
    ~QtRunLoop() override;

private:
    // Owns the timers and notifiers, which go with it (or earlier, when unregistered).
    std::unique_ptr<QObject> owner_;
    std::map<Kolvarden::ITimerHandler*, QTimer*> timers_;
    std::map<Kolvarden::IEventHandler*, QSocketNotifier*> watches_;
};

} // namespace qb::fxeditors
