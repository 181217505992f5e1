/*
 * Runs the Qt event loop for a test within a time limit: one function handles events before each
 * look at a condition, the other hands control to exec() and lets a single-shot timer end it.
 */
#include "testsupport/QtWait.h"

#include "testsupport/Wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace qb::test {

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitUntil(
        [&] {
            // processEvents alone leaves deleteLater for the loop above it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

int execUntilQuit(int timeoutMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, QCoreApplication::instance(),
        [] { QCoreApplication::exit(kExecTimedOut); });
    guard.start(timeoutMs);
    const int code = QCoreApplication::exec();
    // A quit still posted when exec() returns would end the next exec() at once.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    return code;
}

} // namespace qb::test
