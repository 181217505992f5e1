// A small FTP client over QTcpSocket: anonymous login, change of folder, listing and binary
// retrieval in passive mode, with a command queue.
//
// Commands run one at a time in the order they were queued; each started command ends with one
// commandFinished(id, error). When a command fails, the commands still queued are dropped without
// signals and done(true) follows. abort() ends the running command with an error and drops the
// rest the same way. Deleting the client closes its connections and emits nothing more.
//
// The server is not trusted: arguments holding CR, LF or NUL are refused before anything is
// sent, replies are bounded in size, and the data connection always goes to the control
// connection's peer (only the port of a passive-mode reply is used). No proxy is used.
#pragma once

#include "updater/FtpParsers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QIODevice;
class QTcpSocket;

namespace qb::updater {

class FtpClient : public QObject {
    Q_OBJECT
public:
    enum Command { None, ConnectToHost, Login, Cd, List, Get, Close };
    Q_ENUM(Command)
    // DeviceError: the device of a retrieval did not take the data.
    enum Error { NoError, HostNotFound, ConnectionRefused, NotConnected, DeviceError, UnknownError };
    Q_ENUM(Error)

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    // Each queues a command and returns its id (1, 2, ...). [main-thread]
    int connectToHost(const QString& host, quint16 port = 21);
    // Anonymous login.
    int login();
    int cd(const QString& folder);
    // Entries arrive at listInfo(); folder empty: the current folder.
    int list(const QString& folder = {});
    // Writes the file's bytes into device (not owned; must stay open until the command ends).
    // dataTransferProgress(done, total) reports the bytes, total -1 when the server told no size.
    int get(const QString& file, QIODevice* device);
    int close();

    // Ends the running command with an error and drops the queued ones; the connection is
    // closed. The running command's commandFinished arrives from the event loop.
    void abort();

    // The command that is running; still valid while its commandFinished is emitted.
    Command currentCommand() const { return running_ ? current_.command : None; }
    int currentId() const { return running_ ? current_.id : 0; }
    bool hasPendingCommands() const { return !queue_.empty(); }
    // Of the last failed command.
    Error error() const { return error_; }
    QString errorString() const { return errorString_; }
    // The code of the server's last reply to the running or last command (0 before any).
    int lastReplyCode() const { return lastReplyCode_; }
    // The size the server announced for the last retrieval; -1 when unknown.
    qint64 announcedSize() const { return total_; }
    // Bytes the last retrieval wrote.
    qint64 receivedSize() const { return transferred_; }

Q_SIGNALS:
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);
    void listInfo(const qb::updater::FtpEntry& entry);
    void dataTransferProgress(qint64 done, qint64 total);

private:
    enum class Step {
        Idle,
        Greeting,
        User,
        Pass,
        Cwd,
        Type,
        Size,
        Pasv,
        Epsv,
        DataConnect,
        TransferStart,
        Transfer,
        Quit,
        Aborted,
    };
    struct Pending {
        int id = 0;
        Command command = None;
        QString argument;
        quint16 port = 0;
        QPointer<QIODevice> device;
    };

    int enqueue(Pending pending);
    void scheduleNext();
    void startNext();
    void handleReply(const FtpReply& reply);
    void send(const QByteArray& line);
    void openDataConnection(quint16 port);
    void sendTransferCommand();
    void readData(bool all);
    void takeListLine(const QByteArray& line);
    void checkTransferDone();
    void fail(Error error, const QString& text);
    void finish(bool error);
    void closeData();
    void closeControl();
    void reportProgress(bool force);
    QString failureText(const QByteArray& serverText) const;

    void slotControlConnected();
    void slotControlReadyRead();
    void slotControlError();
    void slotControlClosed();
    void slotDataConnected();
    void slotDataReadyRead();
    void slotDataClosed();
    void slotDataError();

    QTcpSocket* control_ = nullptr;
    QTcpSocket* data_ = nullptr;
    FtpReplyReader reader_;
    std::deque<Pending> queue_;
    Pending current_;
    bool running_ = false;
    bool finishing_ = false;
    bool nextScheduled_ = false;
    int lastId_ = 0;
    Step step_ = Step::Idle;
    Error error_ = NoError;
    QString errorString_;
    int lastReplyCode_ = 0;
    QString host_;
    QByteArray listBuffer_;
    bool dataEof_ = false;
    bool finalReply_ = false;
    qint64 total_ = -1;
    qint64 transferred_ = 0;
    QElapsedTimer progressClock_;
};

} // namespace qb::updater
