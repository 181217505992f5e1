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

int gPipe[2] = { -1, -1 };
struct sigaction gEarlier[std::size(kStopSignals)];
QPointer<QSocketNotifier> gNotifier;

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(MainWindow* window)
    : StopSignals(window, [window] { window->stopAfterUpdates(); })
{
}

StopSignals::StopSignals(QObject* context, std::function<void()> onStop)
{
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    installed_ = true;
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, context);
    QObject::connect(gNotifier, &QSocketNotifier::activated, context, [onStop = std::move(onStop)] {
        char byte;
        while (::read(gPipe[0], &byte, 1) > 0) { }
        onStop();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &gEarlier[i]);
}

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &gEarlier[i], nullptr);
    delete gNotifier.data();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace qb::app
