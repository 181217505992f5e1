#include "app/shell/StopSignals.h"

#include "app/core/RegularFile.h"
#include "app/shell/MainWindow.h"
#include "osal/StartThread.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qb::app {

namespace {

constexpr int kStopSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Each signal caught is one byte, its number, in this pipe until a StopSignals reads it.
int gPipe[2] = { -1, -1 };
struct sigaction gEarlier[std::size(kStopSignals)];
// Caught for the whole process (catchFromNow), not only while one StopSignals lives.
bool gProcessWide = false;
// A StopSignals acts on them.
bool gActive = false;
QPointer<QSocketNotifier> gNotifier;

// Read by the signal handler: lock-free, as a handler may only use such.
static_assert(std::atomic<int>::is_always_lock_free);
// Stop signals caught so far.
std::atomic<int> gStops { 0 };
// The write end of the StopWatch's pipe while one runs, else -1.
std::atomic<int> gWatchWake { -1 };

void onStopSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
    gStops.fetch_add(1);
    if (const int wake = gWatchWake.load(); wake >= 0)
        n = ::write(wake, &byte, 1);
    errno = saved;
}

bool install()
{
    if (gPipe[0] >= 0)
        return true;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &gEarlier[i]);
    return true;
}

void uninstall()
{
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &gEarlier[i], nullptr);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

// --- The watch

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the main thread last answered.
std::atomic<std::int64_t> gAnsweredMs { 0 };
std::mutex gKeptLock;
QString gKeptPath;
QByteArray gKept;
// Not a std::thread of static storage: a library that calls exit() while it runs would end the
// process by std::terminate as the object went.
std::thread* gWatchThread = nullptr;
int gWatchPipe[2] = { -1, -1 };
std::atomic<bool> gWatchQuit { false };
// A StopWatch lives: an exit() meanwhile is a library's, not the end of main.
std::atomic<bool> gWatching { false };

void say(const std::string& line)
{
    const std::string text = "tarnQuil_QB318: " + line + "\n";
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        done += n > 0 ? std::size_t(n) : 0;
    }
}

// Writes the settings the window kept, from a file of our own and no state the main thread
// holds, and says so after what line says happened.
void sayEndKeepingSettings(std::string line)
{
    QString path;
    QByteArray contents;
    {
        const std::lock_guard<std::mutex> guard(gKeptLock);
        path = std::exchange(gKeptPath, QString());
        contents = std::exchange(gKept, QByteArray());
    }
    if (!path.isEmpty()) {
        const Replacement written = replaceFile(path, contents);
        line += written.done()
            ? "; its settings as of the last second it answered are saved to " + path.toStdString()
            : "; its settings could not be saved to " + path.toStdString() + " (" + written.why.toStdString()
                + ")";
    }
    say(line + ".");
}

// The main thread waits for something that will not come: the process ends without running
// anything more of the main thread's.
[[noreturn]] void endUnanswered()
{
    sayEndKeepingSettings("the application did not answer the stop signal for "
        + std::to_string(StopWatch::kUnansweredSeconds) + " s and ends");
    ::_exit(1);
}

// A library ends the process from inside the window's loop (Qt, when its connection to the X
// server breaks): the close never comes, and what it would have written is written now.
void onExitFromALibrary()
{
    if (gWatching.load())
        sayEndKeepingSettings("a library it uses ends the application (see above)");
}

void watch()
{
    pollfd wake { gWatchPipe[0], POLLIN, 0 };
    std::int64_t since = -1; // the stop the main thread must answer
    while (!gWatchQuit.load()) {
        if (since < 0 && gStops.load() > 0)
            since = nowMs();
        int timeout = -1;
        if (since >= 0) {
            const std::int64_t answered = std::max(since, gAnsweredMs.load());
            const std::int64_t left = answered + StopWatch::kUnansweredSeconds * 1000 - nowMs();
            if (left <= 0)
                endUnanswered();
            timeout = int(left);
        }
        if (::poll(&wake, 1, timeout) > 0) {
            char bytes[64];
            while (::read(gWatchPipe[0], bytes, sizeof bytes) > 0) { }
        }
    }
}

} // namespace

StopWatch::StopWatch()
{
    answering();
    // Kept for the process: a handler running on another thread may still write to it.
    if (gWatchPipe[0] < 0 && ::pipe2(gWatchPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = errno;
        gWatchPipe[0] = gWatchPipe[1] = -1;
        return;
    }
    gWatchQuit = false;
    auto* thread = new std::thread;
    error_ = qb::osal::startThread(*thread, watch);
    if (error_ != 0) {
        delete thread;
        return;
    }
    gWatchThread = thread;
    gWatchWake = gWatchPipe[1];
    gWatching = true;
}

StopWatch::~StopWatch()
{
    if (error_ != 0)
        return;
    gWatching = false;
    gWatchWake = -1;
    gWatchQuit = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gWatchPipe[1], &byte, 1);
    gWatchThread->join();
    delete std::exchange(gWatchThread, nullptr);
    keep({}, {});
}

void StopWatch::answering()
{
    gAnsweredMs = nowMs();
}

void StopWatch::keep(const QString& path, const QByteArray& contents)
{
    // Registered once Qt is up: the handler runs before what Qt had made by then is taken down.
    if (!path.isEmpty()) {
        static const bool registered = std::atexit(onExitFromALibrary) == 0;
        (void)registered;
    }
    const std::lock_guard<std::mutex> guard(gKeptLock);
    gKeptPath = path;
    gKept = contents;
}

void StopSignals::catchFromNow()
{
    gProcessWide = gProcessWide || install();
}

void StopSignals::release()
{
    if (!gProcessWide || gActive)
        return;
    // What came meanwhile, the first signal of each kind, is taken as the signal itself.
    char caught[64];
    const ssize_t n = ::read(gPipe[0], caught, sizeof caught);
    uninstall();
    gProcessWide = false;
    for (const int signal : kStopSignals)
        for (ssize_t i = 0; i < n; ++i)
            if (caught[i] == signal) {
                ::raise(signal);
                break;
            }
}

StopSignals::StopSignals(MainWindow* window)
    : StopSignals(window, [window] { window->stopAfterUpdates(); })
{
}

StopSignals::StopSignals(QObject* context, std::function<void()> onStop)
{
    if (gActive || !install())
        return;
    installed_ = gActive = true;
    // A signal that came before is in the pipe already: it acts once the loop runs.
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, context);
    QObject::connect(gNotifier, &QSocketNotifier::activated, context, [onStop = std::move(onStop)] {
        char byte;
        while (::read(gPipe[0], &byte, 1) > 0) { }
        onStop();
    });
}

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    delete gNotifier.data();
    gActive = false;
    // Caught for the whole process, later signals wait in the pipe for the next one.
    if (!gProcessWide)
        uninstall();
}

} // namespace qb::app
