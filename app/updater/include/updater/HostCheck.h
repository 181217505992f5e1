// The reachability probe of an update: a connection attempt to the download host. It reports as
// soon as the host's name resolves (true) or fails to (false); what happens on the port is not
// waited for.
#pragma once

#include <QAbstractSocket>
#include <QObject>

class QTcpSocket;
class QUrl;

namespace qb::updater {

class HostCheck : public QObject {
    Q_OBJECT
public:
    explicit HostCheck(QObject* parent);

    // Starts the probe of address's host and port, aborting one that runs; the report comes
    // through finished(), never from within this call. Always true: the report tells.
    bool connectToHost(const QUrl& address);

Q_SIGNALS:
    void finished(bool hostFound);

public Q_SLOTS:
    void slotSocketHostFound();
    void slotSocketError(QAbstractSocket::SocketError error);

private:
    void report(bool hostFound);

    QTcpSocket* socket_;
    bool reported_ = true;
};

} // namespace qb::updater
