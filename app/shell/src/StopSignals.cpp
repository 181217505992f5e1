#include "app/shell/StopSignals.h"

#include "app/shell/MainWindow.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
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

void onStopSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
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

} // namespace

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
