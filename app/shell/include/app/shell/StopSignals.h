// SIGINT, SIGTERM and SIGHUP (an interrupt, a logout, a closed terminal) end the application as
// its close button does, whatever box is open, except that a running update program is never
// cut short: the stop then waits for its end (MainWindow::stopAfterUpdates). Before the window
// is up, they end it as the box then open ends it. The handler only writes a byte into a pipe
// that the event loop reads.
#pragma once

#include <functional>

class QObject;

namespace qb::app {

class MainWindow;

class StopSignals {
public:
    // Installs the handlers for window (not owned, outlives this). One at a time per process.
    // [main-thread]
    explicit StopSignals(MainWindow* window);
    // The same where no window is up yet (a box at start-up): each stop request calls onStop on
    // context's thread while context (not owned, outlives this) lives. [main-thread]
    StopSignals(QObject* context, std::function<void()> onStop);
    // Restores the handlers there were before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether the handlers are in place (a pipe could be had).
    bool isInstalled() const { return installed_; }

private:
    bool installed_ = false;
};

} // namespace qb::app
