#include "updater/HostCheck.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>

namespace qb::updater {

HostCheck::HostCheck(QObject* parent)
    : QObject(parent)
    , socket_(new QTcpSocket(this))
{
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::hostFound, this, &HostCheck::slotSocketHostFound);
    connect(socket_, &QTcpSocket::errorOccurred, this, &HostCheck::slotSocketError);
}

bool HostCheck::connectToHost(const QUrl& address)
{
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    reported_ = false;
    // The report is all that is wanted: the probe never waits for the connection itself, and
    // what follows the report (a modal dialog, the downloads) never runs inside this call.
    socket_->connectToHost(address.host(), static_cast<quint16>(address.port(21)));
    return true;
}

void HostCheck::slotSocketHostFound()
{
    report(true);
}

void HostCheck::slotSocketError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error);
    report(false);
}

void HostCheck::report(bool hostFound)
{
    if (reported_)
        return;
    reported_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, hostFound] {
            socket_->abort();
            Q_EMIT finished(hostFound);
        },
        Qt::QueuedConnection);
}

} // namespace qb::updater
