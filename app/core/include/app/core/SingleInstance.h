#pragma once
// One mixer application per program file and user. A second start does not open a window:
// it connects to the running instance's local socket (one per program file and user, as the
// lock), which raises that instance's window, hands over the scene path of its command line,
// if any, and ends, with status 0 only when the running instance has opened the scene.
//
// Wire format: the second instance writes the path's bytes as the system names the file (any
// byte but NUL, so a line break or a trailing space is part of the name) and a NUL (nothing at
// all when it only asks for the window). The running instance answers with messages, each
// "tarnQuil_QB318 ", a word and a NUL: "waits" every second while the scene waits to be opened
// (a box or dialog is open, or the device is not there yet), then one verdict: "opens",
// "no-file", "no-device", "ending", "cut", or "refused " and the line that says why. The
// running instance writes "opens" only once it has read and checked the file, and opens it
// right after, only when that answer was written whole. A second instance that stops waiting
// shuts its reading first, so that an answer written from then on fails, then reads what came
// before: whichever way the exchange ends, both sides agree.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QLocalSocket;
class QSocketNotifier;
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

// The full path of the running program file (/proc/self/exe); empty when it cannot be read.
// [any-thread]
QString runningExecutable();

// The full path of the scene socket of the program at executablePath for this user:
// tarnQuil_QB318-<16 hex digits> in $XDG_RUNTIME_DIR, else in the kernel-object folder
// (created when missing); empty when neither is usable. The digits are the start of the hex
// SHA-256 of InstanceLock::nameFor(executablePath), so that the socket is per program as the
// lock is: two installs running side by side each keep their own, and the name fits a socket
// address whatever the path's length. [any-thread]
QString sceneServerName(const QString& executablePath);

// The arguments of a command line as main() got them (the program name first), each decoded
// without loss as decodeFileName decodes a file's name: QCoreApplication::arguments() puts
// U+FFFD for bytes that are no UTF-8, and a file named so would not be found. Taken after the
// application was made, the arguments Qt took are out. [any-thread]
QStringList commandLineArguments(int argc, const char* const* argv);

// The paths of a command line (commandLineArguments: the program name first): every
// argument after the program name that is no option, and every one after "--", whatever it
// starts with. Qt's own options are left out with the value each takes ("-platform offscreen",
// "--style fusion", "-style=fusion"), and so is any other argument starting with '-' before
// "--" (unknownOption names it). A first instance opens the first path, a second instance hands
// over the last. [any-thread]
QStringList commandLinePaths(const QStringList& arguments);

// The first argument before "--" (the program name aside) that starts with '-' and is none of
// Qt's own options (those that Qt's widgets and its X11 platform take, with one or two dashes,
// and the value each takes), nor a value of one; empty when there is none. [any-thread]
QString unknownOption(const QStringList& arguments);

// The line that refuses an unknown option (unknownOption), for stderr: it names the option as
// escapedFileName shows a name, and tells how a file whose name starts with '-' is named.
QByteArray unknownOptionLine(const QString& option);

// How many of main()'s arguments Qt is to see: those before "--", which are no options to it
// whatever they look like. [any-thread]
int qtArgumentCount(int argc, const char* const* argv);

// What the running instance does with a scene handed over to it.
enum class SceneVerdict {
    kOpens, // opened: at once, or once what holds it up has passed (a box or dialog that is
            // open, or the start before the device is first ready)
    kNoFile, // no regular file has that name
    kNoDevice, // another application has the device
    kEnding, // the running instance is closing
    kNameCut, // the name did not arrive whole within the wait, or is longer than any path
    kRefused, // the file is not taken: the line of the running instance's box says why
};

// The whole run of a second instance of the program at executablePath: a core application
// over argc/argv (the part qtArgumentCount gives), a SceneNameSender over its arguments and its
// event loop. Returns 0 when the running instance opened the scene path (or, without one, was
// reached); otherwise 1, after a line on stderr that says the scene was not opened, naming it
// (its control bytes and the bytes that are no UTF-8 as \xNN), and why. [main-thread]
int runSecondInstance(int argc, char** argv, const QString& executablePath = runningExecutable());

// The second instance's side. Once the event loop runs it connects to the program's scene
// socket (sceneServerName of executablePath), trying again every 100 ms for up to 10000 ms
// while nothing listens there (the running instance holds its lock from its first moment but
// listens only once its window is built); each try waits up to 1000 ms. Connected, it writes
// the last path of arguments (commandLinePaths of commandLineArguments) as an absolute path and
// waits for the verdict, up to 5000 ms after the name and after each "waits", and quits the
// application; without a path it disconnects at once, which only raises the running window.
// [main-thread]
class SceneNameSender : public QObject {
    Q_OBJECT
public:
    SceneNameSender(const QStringList& arguments, const QString& executablePath = runningExecutable(),
        QObject* parent = nullptr);
    ~SceneNameSender() override;

    // The running instance was reached and, with a path, opened it.
    bool handedOver() const { return outcome_ == Outcome::kHandedOver; }
    // Once the application quit without a hand-over: the line that says so (no line end).
    QByteArray failureLine() const;

private:
    enum class Outcome {
        kPending,
        kHandedOver,
        kNoListener,
        kNoAnswer, // no verdict within the wait
        kNotTaken, // the connection ended without a verdict
        kRefused, // verdict_ (and refusal_) say why
        kNoSocketFolder,
    };

    void slotConnectionServer();
    void slotReadyRead();
    void slotError();
    void slotReplyTimeout();
    // Takes the whole messages of reply_: "waits" restarts the wait, a verdict ends the exchange.
    void takeMessages();
    void finish(Outcome outcome);

    QLocalSocket* socket_ = nullptr; // child
    QTimer* replyTimer_ = nullptr; // child
    QTimer* retryTimer_ = nullptr; // child
    QString server_; // the socket's path
    QString path_; // the path handed over, empty for none
    qint64 startedMs_ = 0; // monotonic
    bool connected_ = false;
    QByteArray reply_; // what came of the answer so far, whole messages taken out
    SceneVerdict verdict_ = SceneVerdict::kOpens; // kRefused: the refusal
    QByteArray refusal_; // kRefused: the running instance's line
    Outcome outcome_ = Outcome::kPending;
};

class SceneNameReceiver;

// A scene that a second start handed over and the running instance took (the verdict was
// kOpens), until it is answered: the second start waits for the answer and is told every 1000 ms
// that its scene waits. Owned by the receiver, which deletes it once the second start has left,
// after its answer or giving up (or 5000 ms after the answer): hold it in a QPointer.
// [main-thread]
class SceneHandOver : public QObject {
    Q_OBJECT
public:
    ~SceneHandOver() override;

    // The file's name as the system has it (decodeFileName of its bytes): every byte counts.
    const QString& path() const { return path_; }
    // Not answered yet, and its second start still waits.
    bool isWaiting() const { return stage_ == Stage::kWaiting; }
    // Tells the second start again that its scene waits: false, and the hand-over is over, when
    // it has left or stopped waiting. Asked before the file is read, so that the scene of a
    // second start that gave up is not even looked at.
    bool stillWaiting();
    // Tells the second start that its scene opens: true when the answer was written whole (the
    // second start ends with 0), and then the caller opens the scene before it returns to the
    // event loop; false when the second start has left or stopped waiting, and then nothing may
    // be opened, then or later. Either way the hand-over is over.
    bool open();
    // Tells the second start that its scene is not opened: why (kEnding, kNoDevice, ...), or for
    // kRefused the line that says why, for a name shown as escapedFileName shows it (its box's
    // line, say). Ends the hand-over.
    void refuse(SceneVerdict verdict, const QString& line = {});

private:
    friend class SceneNameReceiver;
    SceneHandOver(QLocalSocket* socket, SceneNameReceiver* receiver);

    enum class Stage {
        kName, // the name until its NUL
        kWaiting, // taken, the answer awaited from the running instance
        kDone, // answered: the connection only ends, once the second start has closed it
    };

    void slotReadyRead();
    void slotDisconnected();
    void slotTimeout();
    // The name is whole: refused at once, or taken and passed on.
    void takeName(const QByteArray& name);
    // Writes a message whole without waiting; false when it could not be (the peer left, stopped
    // waiting or reads nothing).
    bool send(const QByteArray& message);
    // An answer was written (told), or could not be: the hand-over is over.
    void answered(bool told);
    // The connection ends; the object goes with it.
    void end();

    SceneNameReceiver* receiver_; // parent
    QLocalSocket* socket_; // child
    QTimer* timer_; // child
    QByteArray data_;
    QString path_;
    Stage stage_ = Stage::kName;
};

// The running instance's side: listens on the program's scene socket (sceneServerName of
// executablePath, owner-only access). A socket file that is there already is removed only when
// connecting to it is refused (an instance that ended without removing it left it): one that
// answers is another running instance's, which keeps it, and this receiver does not listen.
// Each connection emits activateRequested() at once. The name is awaited up to 5000 ms without
// blocking the thread: one not complete within the wait, or longer than 4096 bytes with its
// NUL, is answered "cut"; one that names no regular file "no-file"; any other gets the taker's
// verdict, and when that is kOpens it is emitted as sceneHandedOver() from a queued call, outside
// the socket's handlers, so that a slot may run a dialog; the slot answers it, at once or later.
// A connection closed before its name's NUL only activates. When no descriptor is left for a
// connection, the receiver takes it once one is (the second start waits meanwhile, as for any
// answer: 5000 ms at most) and says so on stderr, the first time only; it goes on listening all
// the same. Destroyed, it answers every second start not answered yet "ending". [main-thread]
class SceneNameReceiver : public QObject {
    Q_OBJECT
public:
    // Whether a scene is taken now, for a path that names a regular file. [main-thread]
    using Taker = std::function<SceneVerdict(const QString& path)>;

    explicit SceneNameReceiver(QObject* parent, const QString& executablePath = runningExecutable());
    ~SceneNameReceiver() override;

    // Asked for each scene handed over; without one every scene is taken (kOpens).
    void setTaker(Taker taker) { taker_ = std::move(taker); }
    // The verdict for path: kNoFile unless it names a regular file, else the taker's.
    SceneVerdict verdictFor(const QString& path) const;

    // Stops listening and listens on the scene socket of the program at executablePath
    // instead, as the constructor does; false when it does not listen.
    bool listen(const QString& executablePath);
    // False when the socket could not be set up; then no connection is ever served.
    bool isListening() const;

Q_SIGNALS:
    // A scene taken: answer it (SceneHandOver::open or refuse).
    void sceneHandedOver(qb::app::SceneHandOver* handOver);
    void activateRequested();

private:
    void slotConnectionClient();
    void slotAcceptAgain();
    void stopListening();

    int listener_ = -1; // the listening socket
    QString socketFile_; // its name while listening
    unsigned long long socketInode_ = 0; // the socket file made, removed only while it is that one
    QSocketNotifier* notifier_ = nullptr; // child
    QTimer* acceptTimer_ = nullptr; // child: tries again while no descriptor is left
    bool saidNoDescriptor_ = false; // said once in the receiver's life
    Taker taker_;
};

} // namespace qb::app
