// Qt starts threads of its own for the network: the network access's, and the host-name
// lookups'. Where the system gives none (the user's process limit, no memory for a stack), Qt only
// warns, and the request waits for ever, or until its time limit, as if the network were slow.
// This watch hears those warnings through Qt's message handler (the handler before it still gets
// every message) and tells whoever waits on the network, so that the wait ends with the reason.
#pragma once

#include <QObject>
#include <QString>

namespace qb::updater {

class QtThreadFailures : public QObject {
    Q_OBJECT
public:
    // The one watch, made and its handler installed at the first call; it lives until the
    // process ends. [main-thread]
    static QtThreadFailures* instance();

    // The text of Qt's warning that a thread could not be started, and the system's words in it
    // (what stands in the parentheses at its end); empty for any other message. [any-thread]
    static QString reasonOf(const QString& message);

Q_SIGNALS:
    // A thread of Qt's could not be started; why: the system's words. Emitted on the main
    // thread from the event loop, after the call that failed has returned.
    void failed(const QString& why);

private:
    QtThreadFailures() = default;
};

} // namespace qb::updater
