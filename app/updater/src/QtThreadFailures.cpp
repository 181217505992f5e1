#include "updater/QtThreadFailures.h"

#include <QMetaObject>

#include <atomic>

namespace qb::updater {

namespace {

// Set right after the handler is: a message from another thread in between goes nowhere else.
std::atomic<QtMessageHandler> gPrevious { nullptr };
std::atomic<QtThreadFailures*> gWatch { nullptr };

void hear(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Said as a critical message (qErrnoWarning's kind), whatever the kind: the words tell.
    if (const QString why = QtThreadFailures::reasonOf(message); !why.isEmpty())
        if (QtThreadFailures* watch = gWatch.load())
            QMetaObject::invokeMethod(
                watch, [watch, why] { Q_EMIT watch->failed(why); }, Qt::QueuedConnection);
    if (const QtMessageHandler previous = gPrevious.load())
        previous(type, context, message);
}

} // namespace

QtThreadFailures* QtThreadFailures::instance()
{
    if (QtThreadFailures* watch = gWatch.load())
        return watch;
    // Never deleted: Qt may warn from any thread until the process ends.
    auto* watch = new QtThreadFailures;
    gWatch.store(watch);
    gPrevious.store(qInstallMessageHandler(hear));
    return watch;
}

QString QtThreadFailures::reasonOf(const QString& message)
{
    // QThread::start's words when pthread_create fails: "QThread::start: Thread creation error
    // (Resource temporarily unavailable)".
    static const QLatin1StringView kFailure("QThread::start: Thread creation error");
    if (!message.startsWith(kFailure))
        return {};
    const QString rest = message.mid(kFailure.size()).trimmed();
    if (rest.startsWith(u'(') && rest.endsWith(u')') && rest.size() > 2)
        return rest.mid(1, rest.size() - 2);
    return rest.isEmpty() ? QStringLiteral("no reason given") : rest;
}

} // namespace qb::updater
