// SIGINT, SIGTERM and SIGHUP (an interrupt, a logout, a closed terminal) end the application as
// its close button does, whatever box is open, except that a running update program is never
// cut short: the stop then waits for its end (MainWindow::stopAfterUpdates). The handler only
// writes a byte into a pipe that the event loop reads.
#pragma once

namespace qb::app {

class MainWindow;

class StopSignals {
public:
    // Installs the handlers for window (not owned, outlives this). One at a time per process.
    // [main-thread]
    explicit StopSignals(MainWindow* window);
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
