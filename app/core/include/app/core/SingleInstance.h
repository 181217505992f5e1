#pragma once
// One mixer application per program file and user. A second start does not open a window:
// it connects to the running instance's local socket, which raises that instance's window,
// hands over the scene path of its command line, if any, and ends.
//
// Wire format: the second instance writes the path's bytes as the system names the file (UTF-8
// for every name that is UTF-8) followed by "\n" (nothing at all when it only asks for the
// window); the running instance answers "tarnQuil_QB318" and closes the connection.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace qb::app {

// Exclusive flock on <object folder>/instance-<nameFor(path)>.lock, held until destruction
// (or process death); the descriptor is close-on-exec, so programs the application starts do
// not keep the lock after it ends. Any failure to take the lock for another reason than a
// holder makes this a first instance. [main-thread]
class InstanceLock {
public:
    // From the running executable (/proc/self/exe).
    InstanceLock();
    explicit InstanceLock(const QString& executablePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process holds the lock for the same program.
    bool isSecondInstance() const { return second_; }

    // The path in lower case with every '/' removed; when its UTF-8 form is longer than
    // 200 bytes, the hex SHA-256 of that form instead, which fits in a file name.
    static QString nameFor(const QString& executablePath);

private:
    int fd_ = -1;
    bool second_ = false;
};

// The full path of this user's scene socket: $XDG_RUNTIME_DIR/tarnQuil_QB318, else
// tarnQuil_QB318 in the kernel-object folder (created when missing); empty when neither is
// usable. [any-thread]
QString sceneServerName();

// The arguments of a command line as main() got them (the program name first), each decoded
// without loss as decodeFileName decodes a file's name: QCoreApplication::arguments() puts
// U+FFFD for bytes that are no UTF-8, and a file named so would not be found. Taken after the
// application was made, the arguments Qt took are out. [any-thread]
QStringList commandLineArguments(int argc, const char* const* argv);

// The paths of a command line (commandLineArguments: the program name first): every
// argument after the program name that is no option. Qt's own options are left out with the
// value each takes ("-platform offscreen", "--style fusion", "-style=fusion"), and so is any
// other argument starting with '-', which Qt may take or ignore. A first instance opens the
// first path, a second instance hands over the last. [any-thread]
QStringList commandLinePaths(const QStringList& arguments);

// The whole run of a second instance: a core application over argc/argv, a SceneNameSender
// over its arguments and its event loop. Returns 0 whatever happened. [main-thread]
int runSecondInstance(int argc, char** argv);

// The second instance's side. Once the event loop runs it connects to the scene socket
// (1000 ms), writes the last path of arguments (commandLinePaths of commandLineArguments) as an
// absolute path, waits for the reply (5000 ms) and quits the application; without a path it
// connects and disconnects at once, which only raises the running window. Any error or no server
// quits at once; a guard quits after 10000 ms whatever happens. [main-thread]
class SceneNameSender : public QObject {
    Q_OBJECT
public:
    explicit SceneNameSender(const QStringList& arguments, QObject* parent = nullptr);
    ~SceneNameSender() override;

private:
    void slotConnectionServer();
    void slotReadyRead();
    void slotError();
    void finish();

    QLocalSocket* socket_ = nullptr; // child
    QTimer* replyTimer_ = nullptr; // child
    QString path_; // the path handed over, empty for none
    bool finished_ = false;
};

// The running instance's side: listens on sceneServerName() (owner-only access; a socket
// file left by a crashed instance is removed first, which the instance lock makes safe).
// Each connection emits activateRequested() at once. The path line is awaited up to 5000 ms
// without blocking the thread; the reply "tarnQuil_QB318" is queued first, then a path that
// names an existing file is emitted as loadScene() from a queued call, outside the socket's
// handlers, so a slot may run a dialog. A line not complete within the wait, or longer than
// 4096 bytes, is dropped. A connection closed without data only activates. [main-thread]
class SceneNameReceiver : public QObject {
    Q_OBJECT
public:
    explicit SceneNameReceiver(QObject* parent);
    ~SceneNameReceiver() override;

    // False when the socket could not be set up; then no connection is ever served.
    bool isListening() const;

Q_SIGNALS:
    void loadScene(const QString& path);
    void activateRequested();

private:
    void slotConnectionClient();

    QLocalServer* server_ = nullptr; // child
};

} // namespace qb::app
