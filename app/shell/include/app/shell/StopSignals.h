// SIGINT, SIGTERM and SIGHUP (an interrupt, a logout, a closed terminal) end the application as
// its close button does, whatever box is open, except that a running update program is never
// cut short: the stop then waits for its end (MainWindow::stopAfterUpdates). Before the window
// is up, they end it as the box then open ends it; caught from the start of main
// (catchFromNow), one that comes before either is kept until it can act. The handler only
// writes a byte into a pipe that the event loop reads (and one the StopWatch reads).
#pragma once

#include <functional>

class QByteArray;
class QObject;
class QString;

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

// A stop that the main thread cannot act on: where it waits for ever in a library (for a thread
// or a descriptor the system will not give), its loop never reads the signal. From a thread of
// its own, the watch ends the process once the main thread has not answered (answering) for
// kUnansweredSeconds since a stop signal came (or since the watch started, for one that came
// before): it writes the settings file the window last kept (keep), then ends the process with
// status 1 and a line on stderr that says what became of the settings. A library that ends the
// process with exit() meanwhile (Qt, where its X connection breaks) has them written too, with
// such a line. catchFromNow must have been called. One at a time per process.
class StopWatch {
public:
    static constexpr int kUnansweredSeconds = 10;

    // Starts the watching thread; error() is the error number when none could be started.
    // [main-thread]
    StopWatch();
    // Ends and joins the thread: from now on no stop ends the process from it. [main-thread]
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    int error() const { return error_; }

    // The main thread answers: called by a timer of its loop (any loop it runs) and between the
    // steps that run outside a loop. [main-thread]
    static void answering();
    // The settings file's contents as they stand, to be written to path should the watch end the
    // process; an empty path: nothing to write (none were read, or the close wrote them).
    // [main-thread]
    static void keep(const QString& path, const QByteArray& contents);

private:
    int error_ = 0;
};

} // namespace qb::app
