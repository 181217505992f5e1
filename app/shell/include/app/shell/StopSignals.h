// SIGINT, SIGTERM and SIGHUP (an interrupt, a logout, a closed terminal) end the application as
// its close button does, whatever box is open, except that a running update program is never
// cut short: the stop then waits for its end (MainWindow::stopAfterUpdates). Before the window
// is up, they end it as the box then open ends it; caught from the start of main
// (catchFromNow), one that comes before either is kept until it can act. The handler only
// writes a byte into a pipe that the event loop reads.
#pragma once

#include <functional>

class QObject;

namespace qb::app {

class MainWindow;

class StopSignals {
public:
    // From now on for the whole process: each stop signal is caught and kept until a
    // StopSignals acts on it (the first one made, as soon as its context's loop runs), so that
    // none ends the process by the signal while it starts. [main-thread]
    static void catchFromNow();
    // For a process that goes on as no application (a second start): the handlers there were
    // before catchFromNow are back, and the signals that came meanwhile take their effect now
    // (by default, they end the process). Nothing while a StopSignals lives. [main-thread]
    static void release();

    // Acts on the stop signals for window (not owned, outlives this), on those that came before
    // too once catchFromNow was called. One at a time per process. [main-thread]
    explicit StopSignals(MainWindow* window);
    // The same where no window is up yet (a box at start-up): each stop request calls onStop on
    // context's thread while context (not owned, outlives this) lives. [main-thread]
    StopSignals(QObject* context, std::function<void()> onStop);
    // Restores the handlers there were before, unless catchFromNow keeps them for the process.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether this acts on the signals (a pipe could be had, and no other StopSignals does).
    bool isInstalled() const { return installed_; }

private:
    bool installed_ = false;
};

} // namespace qb::app
