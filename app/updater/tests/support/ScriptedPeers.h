// Peers that misbehave on purpose, in the test's own event loop: one that accepts and then says
// nothing (or stops in the middle), and an FTP server whose listing and size answers can lie.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace qb::test {

// Answers the first HTTP request of each connection with `response` (nothing at all when empty)
// and then stalls, or closes when closeAfter is set, or goes on sending one byte every trickleMs,
// or floods: sends floodBytes more as fast as they are taken and closes.
class StubPeer : public QObject {
    Q_OBJECT
public:
    explicit StubPeer(
        QByteArray response = {}, bool closeAfter = false, int trickleMs = 0, qint64 floodBytes = 0);
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    // Bytes of the flood the peer could hand to its connections before they went.
    qint64 flooded() const { return flooded_; }

private:
    void flood(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray response_;
    bool closeAfter_;
    int trickleMs_;
    qint64 floodBytes_;
    qint64 flooded_ = 0;
    int connections_ = 0;
};

// Serves one file: its listing line shows listedSize, SIZE answers sizeAnswer (550 when it is
// negative), and RETR sends content whatever the other two said.
class ScriptedFtpPeer : public QObject {
    Q_OBJECT
public:
    ScriptedFtpPeer(QByteArray listedName, qint64 listedSize, qint64 sizeAnswer, QByteArray content);
    quint16 port() const { return control_.serverPort(); }
    QList<QByteArray> commands() const { return commands_; }

private:
    void onCommand(QTcpSocket* socket, const QByteArray& line);
    void serveData();

    QTcpServer control_;
    QTcpServer data_;
    QPointer<QTcpSocket> controlSocket_;
    QPointer<QTcpSocket> dataSocket_;
    QByteArray pendingData_;
    bool dataPending_ = false;
    QByteArray listedName_;
    qint64 listedSize_;
    qint64 sizeAnswer_;
    QByteArray content_;
    QList<QByteArray> commands_;
};

} // namespace qb::test
